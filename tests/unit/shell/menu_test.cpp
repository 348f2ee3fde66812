/*
 * Checks the shell's menu model: the default menu built for a test app, inserting items into
 * submenus by position, and fanning menu events out to every registered handler. Two local helpers
 * read the model: titles flattens the top-level entries into their submenu texts, and find_action
 * searches one submenu's direct children for a predefined action. Each test builds its own test
 * app, so no state is shared between tests. The event test sends its events inside run_in_loop, so
 * they reach the handlers before the assertions read what was seen.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/menu.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

using testing::make_test_app;

// Maps each top-level entry to its submenu text, or to a marker for an entry that has none, so one
// vector comparison checks both the order and the kind of every top-level item.
std::vector<std::string> titles(const Menu& menu) {
    std::vector<std::string> out;
    auto items = list_menu_items(menu);
    for (const auto& e : *items) {
        auto text = get_submenu_text(e);
        out.push_back(text ? *text : "<not a submenu>");
    }
    return out;
}

// Searches direct children only, not nested submenus, and returns a pointer into the submenu's
// children, or null when no child carries the action.
const MenuEntry* find_action(const MenuEntry& submenu, PredefinedAction action) {
    for (const auto& c : submenu->children) {
        if (c->action == action) return &c;
    }
    return nullptr;
}

TEST(Menu, TheDefaultMenuHasTheApplicationSubmenuFirstAndTheUsualShortcuts) {
    auto t = make_test_app();
    auto menu = build_default_menu(t.app);
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(*menu),
              (std::vector<std::string>{"Kestro", "File", "Edit", "View", "Window", "Help"}));
    // Index 0 is the application submenu, 1 is File and 2 is Edit, matching the title order
    // checked just above.
    const auto& app_menu = menu->items[0];
    const auto* quit = find_action(app_menu, PredefinedAction::Quit);
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ((*quit)->accelerator, "<Control>q");
    ASSERT_NE(find_action(app_menu, PredefinedAction::About), nullptr);
    const auto* close = find_action(menu->items[1], PredefinedAction::CloseWindow);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ((*close)->accelerator, "<Control>w");
    const auto* redo = find_action(menu->items[2], PredefinedAction::Redo);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ((*redo)->accelerator, "<Control><Shift>z");
}

TEST(Menu, InsertingTakesPositionsUpToTheEndOfASubmenuOnly) {
    auto t = make_test_app();
    auto menu = *build_default_menu(t.app);
    auto file = menu.items[1];  // "File": one entry
    auto item = [&](const char* id) { return *build_menu_item(t.app, id, id); };

    // Positions run from 0 to the current size: with one entry, 0 prepends, then 2 equals the new
    // size of two and appends, while 4 lies past the end of three entries and is refused.
    ASSERT_TRUE(insert_menu_item(file, item("first"), 0));
    ASSERT_TRUE(insert_menu_item(file, item("last"), 2));  // == size: append
    auto past = insert_menu_item(file, item("past"), 4);
    EXPECT_FALSE(past);
    // Three children remain, the two accepted inserts around the original CloseWindow entry, so
    // the refused insert left nothing behind.
    ASSERT_EQ(file->children.size(), 3u);
    EXPECT_EQ(file->children[0]->id, "first");
    EXPECT_EQ(file->children[1]->action, PredefinedAction::CloseWindow);
    EXPECT_EQ(file->children[2]->id, "last");

    // A plain item is no submenu, so it takes no children and has no submenu text; by default it
    // is enabled and has no shortcut.
    auto plain = item("plain");
    EXPECT_FALSE(insert_menu_item(plain, item("x"), 0));
    EXPECT_FALSE(get_submenu_text(plain));
    EXPECT_TRUE(plain->enabled);
    EXPECT_FALSE(plain->accelerator.has_value());
}

TEST(Menu, EveryHandlerGetsEveryMenuEventInRegistrationOrder) {
    auto t = make_test_app();
    // Both handlers push into one vector, so its order shows each event reaching every handler, in
    // the order they were set, before the next event is delivered.
    std::vector<std::string> seen;
    set_menu_event_handler(
        t.app, [&](const ShellApp&, const MenuEventId& e) { seen.push_back("app " + e.id); });
    set_menu_event_handler(
        t.app, [&](const ShellApp&, const MenuEventId& e) { seen.push_back("tray " + e.id); });
    testing::run_in_loop(t.app, [&] {
        auto menu = *build_menu(t.app, {*build_menu_item(t.app, "quick_search", "Quick Search")});
        ASSERT_TRUE(set_app_menu(t.app, menu));
        t.fake->menu_event("quick_search");
        // check_updates is not in the installed menu, yet both handlers still receive it, so
        // delivery does not filter by the menu's contents.
        t.fake->menu_event("check_updates");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"app quick_search", "tray quick_search",
                                              "app check_updates", "tray check_updates"}));
    // After the loop, the fake backend holds the menu that was handed to set_app_menu.
    EXPECT_EQ(t.fake->app_menu()->items.at(0)->id, "quick_search");
}

}  // namespace
}  // namespace shell
