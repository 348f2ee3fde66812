/*
 * Checks menu_entry_shown against a table of menu entries built by three helpers: a plain item, a
 * predefined action and a titled submenu of given children. Each case pairs a description with
 * whether the entry should appear. The cases expect a submenu to appear only when something below
 * it, at any depth, would appear. Separators, Show All, Hide Others, null entries and empty
 * submenus count as nothing.
 */
#include "menu_actions.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

// Only the id is set, so kind and enabled come from MenuNode's defaults, which this test relies on
// being a plain, enabled item.
MenuEntry item() {
    auto node = std::make_shared<MenuNode>();
    node->id = "x";
    return node;
}

MenuEntry predefined(PredefinedAction action) {
    auto node = std::make_shared<MenuNode>();
    node->kind = MenuNode::Kind::Predefined;
    node->action = action;
    return node;
}

MenuEntry submenu(std::vector<MenuEntry> children) {
    auto node = std::make_shared<MenuNode>();
    node->kind = MenuNode::Kind::Submenu;
    node->text = "Help";
    node->children = std::move(children);
    return node;
}

TEST(MenuActions, ASubmenuIsShownOnlyWhenSomethingInItIs) {
    using A = PredefinedAction;
    const struct {
        const char* what;
        MenuEntry entry;
        bool shown;
    } cases[] = {
        {"a plain item", item(), true},
        {"a disabled item",
         [] {
             // Disabling does not hide: the case expects a disabled item to be shown.
             auto e = item();
             e->enabled = false;
             return e;
         }(),
         true},
        {"About", predefined(A::About), true},
        {"a separator", predefined(A::Separator), false},
        {"Hide Others: nothing on X11", predefined(A::HideOthers), false},
        {"no entry", nullptr, false},
        {"an empty submenu", submenu({}), false},
        {"a submenu with an item", submenu({item()}), true},
        {"a submenu with separators only", submenu({predefined(A::Separator)}), false},
        {"a submenu with Show All only", submenu({predefined(A::ShowAll), nullptr}), false},
        {"a submenu holding an empty one", submenu({submenu({})}), false},
        {"an item deep down", submenu({submenu({predefined(A::Separator), item()})}), true},
        {"Quit after a separator", submenu({predefined(A::Separator), predefined(A::Quit)}), true},
    };
    for (const auto& c : cases) {
        // The description is streamed so that a failing case names itself.
        EXPECT_EQ(menu_entry_shown(c.entry), c.shown) << c.what;
    }
}

}  // namespace
}  // namespace shell::gtk
