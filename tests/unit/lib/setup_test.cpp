/*
 * Tests the start-up setup together with the menu and tray handlers. It checks the state that
 * setup registers, the order of shortcut grab, main window creation and tray, and the menu entries
 * that end up installed. It also checks that a failed shortcut grab is reported without stopping
 * start-up, that a launch link chooses the start page, and how menu events and tray pointer events
 * reach their handlers. The pure helpers `tray_image_error` and `menu_id_debug` are checked by
 * value.
 */
#include "lib/setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "lib/menu_and_tray.hpp"
#include "program_fixture.hpp"
#include "search/search_toggle.hpp"
#include "shell/menu.hpp"
#include "updates/enabling_rule.hpp"

namespace {

using kestro_test::make_program;
using kestro_test::run_scenario;

TEST(Setup, RegistersStateBuildsMainAndInstallsMenuAndTrayInOrder) {
    auto p = make_program();
    run_scenario(p, [&] {
        // Every registered state starts switched off, and the search toggle gate starts out not
        // running.
        EXPECT_FALSE(shell::get_state<kestro_lib::DesktopUpdatesEnabled>(p.app).value);
        const auto& flag = shell::get_state<kestro_lib::SearchEnabledFlag>(p.app);
        EXPECT_FALSE(flag->value);
        EXPECT_FALSE(shell::get_state<kestro_lib::SearchToggleGate>(p.app).running->load());
    });
    // The default menu goes in at build time; the program's menu then replaces it.
    const auto actions = kestro_test::window_actions(*p.fake);
    // Returns the index of the first action with the prefix, or actions.size() when there is none,
    // so a missing action sorts after every present one.
    const auto at = [&](const std::string& prefix) {
        return std::find_if(actions.begin(), actions.end(),
                            [&](const std::string& a) { return a.starts_with(prefix); }) -
               actions.begin();
    };
    // The shortcut is grabbed before main is created, and main is created before the tray.
    EXPECT_LT(at("grab_shortcut"), at("create main"));
    EXPECT_LT(at("create main"), at("tray"));
    EXPECT_EQ(std::count_if(actions.begin(), actions.end(),
                            [](const std::string& a) { return a.starts_with("set_app_menu"); }),
              2);

    const auto menu = p.fake->app_menu();
    ASSERT_TRUE(menu);
    shell::MenuEntry kestro, file;
    for (const auto& entry : menu->items) {
        if (entry->text == "Kestro") kestro = entry;
        if (entry->text == "File") file = entry;
    }
    // Both top-level menus must be present, found by their text, before their children are
    // indexed.
    ASSERT_TRUE(kestro && file);
    ASSERT_GE(kestro->children.size(), 2u);
    EXPECT_EQ(kestro->children[1]->id, "app_check_updates");
    EXPECT_EQ(kestro->children[1]->text, "Check for Updates...");
    EXPECT_EQ(file->children[0]->id, "quick_search");
    EXPECT_EQ(file->children[0]->text, "Quick Search");
    EXPECT_FALSE(file->children[0]->accelerator.has_value());
}

// The grab failure's text is appended to one stderr line, and the main window and the menu are
// still built.
TEST(Setup, AnUnavailableShortcutIsReportedAndStartUpGoesOn) {
    auto p = make_program([](shell::fake::FakeBackend& fake) {
        fake.fail("grab_shortcut", "", "Alt+Shift+K is already grabbed by another application");
    });
    testing::internal::CaptureStderr();
    run_scenario(p, [] {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Quick search shortcut unavailable; use File > Quick Search: Alt+Shift+K is already "
              "grabbed by another application\n");
    EXPECT_TRUE(p.fake->window("main"));
    EXPECT_TRUE(p.fake->app_menu());
}

TEST(Setup, LaunchLinkChoosesTheStartPage) {
    auto p = make_program([](shell::fake::FakeBackend& fake) {
        fake.set_launch_links({"kestro://nope", "https://example.test/x",
                               "kestro://settings/profile?tab=a#top", "mailto:x@example.test"});
    });
    run_scenario(p, [] {});
    EXPECT_EQ(p.fake->window("main")->options.url,
              "http://127.0.0.1:3410/settings/profile?tab=a#top");
    EXPECT_FALSE(p.fake->window("main")->visible);
}

TEST(MenuAndTray, TrayImageErrorAndIdentifierDebugForm) {
    EXPECT_EQ(kestro_lib::tray_image_error(shell::Error{"not a PNG"}),
              "Failed to load tray icon: not a PNG");
    // A quote, a backslash and a newline are escaped inside the quoted identifier, as the second
    // case shows.
    EXPECT_EQ(kestro_lib::menu_id_debug({"quick_search"}), "MenuId(\"quick_search\")");
    EXPECT_EQ(kestro_lib::menu_id_debug({"a\"b\\c\n"}), "MenuId(\"a\\\"b\\\\c\\n\")");
}

// Waiting for the gate to clear lets the first toggle finish before the second event arrives.
// "Quick_Search" differs in case, so it does not toggle, but it still reaches the tray handler,
// whose line is printed last.
TEST(MenuAndTray, MenuEventsReachBothHandlersInOrder) {
    auto p = make_program();
    std::string out;
    run_scenario(p, [&] {
        testing::internal::CaptureStdout();
        p.fake->menu_event("quick_search");
        ASSERT_TRUE(kestro_test::eventually([&] {
            return !shell::get_state<kestro_lib::SearchToggleGate>(p.app).running->load();
        }));
        p.fake->menu_event("Quick_Search");
        out = testing::internal::GetCapturedStdout();
    });
    const auto lines = kestro_test::lines_of(out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "🔍 === TOGGLE_SEARCH_WINDOW CALLED ==="), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "🔧 Tray menu event triggered: MenuId(\"quick_search\")"),
              1);
    EXPECT_EQ(lines.back(), "🔧 Tray menu event triggered: MenuId(\"Quick_Search\")");
}

// A press, a right-button release, a double click and a pointer enter must not toggle; only the
// final left-button release does, which gives exactly one toggle line.
TEST(MenuAndTray, OnlyALeftButtonReleaseToggles) {
    using E = shell::TrayPointerEvent;
    auto p = make_program();
    std::string out;
    run_scenario(p, [&] {
        testing::internal::CaptureStdout();
        p.fake->tray_pointer(E{E::Kind::Click, E::Button::Left, E::ButtonState::Down});
        p.fake->tray_pointer(E{E::Kind::Click, E::Button::Right, E::ButtonState::Up});
        p.fake->tray_pointer(E{E::Kind::DoubleClick, E::Button::Left, E::ButtonState::Up});
        p.fake->tray_pointer(E{E::Kind::Enter, E::Button::Left, E::ButtonState::Up});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        p.fake->tray_pointer(E{E::Kind::Click, E::Button::Left, E::ButtonState::Up});
        ASSERT_TRUE(kestro_test::eventually([&] { return p.fake->window("main")->visible; }));
        out = testing::internal::GetCapturedStdout();
    });
    const auto lines = kestro_test::lines_of(out);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "🔍 === TOGGLE_SEARCH_WINDOW CALLED ==="), 1);
}

}  // namespace
