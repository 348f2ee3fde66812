#pragma once
// The application menu.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.hpp"

namespace shell {

enum class PredefinedAction {
    None,
    About,
    Hide,
    HideOthers,
    ShowAll,
    Quit,
    CloseWindow,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Minimize,
    Maximize,
    Fullscreen,
    Separator,
};

struct MenuNode {
    enum class Kind { Item, Submenu, Predefined };
    Kind kind = Kind::Item;
    std::string id;    // Item: the identifier reported in menu events
    std::string text;  // shown text (Submenu: its title)
    bool enabled = true;
    std::optional<std::string> accelerator;  // GTK accelerator syntax, for example "<Control>q"
    PredefinedAction action = PredefinedAction::None;
    std::vector<std::shared_ptr<MenuNode>> children;  // Submenu
};

using MenuEntry = std::shared_ptr<MenuNode>;

struct Menu {
    std::vector<MenuEntry> items;
};

struct MenuEventId {
    std::string id;
};

using MenuEventHandler = std::function<void(const ShellApp& app, const MenuEventId& id)>;

// The shell's default menu: a submenu titled with the product name (About, Hide, Quit), then
// File (Close Window), Edit, View, Window and Help.
Result<Menu> build_default_menu(const ShellApp& app);
// A plain item: enabled, no keyboard shortcut.
Result<MenuEntry> build_menu_item(const ShellApp& app, std::string id, std::string text);
Result<std::vector<MenuEntry>> list_menu_items(const Menu& menu);
// The text of a submenu entry; an error for other entries.
Result<std::string> get_submenu_text(const MenuEntry& entry);
// 0-based position; an error past the end or when `submenu` is not a submenu.
Status insert_menu_item(const MenuEntry& submenu, MenuEntry item, std::size_t position);
Result<Menu> build_menu(const ShellApp& app, std::vector<MenuEntry> items);
Status set_app_menu(const ShellApp& app, Menu menu);
// Every handler receives every menu event, on the main thread, in the order of registration.
void set_menu_event_handler(const ShellApp& app, MenuEventHandler handler);

}  // namespace shell
