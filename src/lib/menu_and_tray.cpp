/*
 * Installs the program's application-menu items and the tray icon, and dispatches their events.
 * install_app_menu adds "Check for Updates..." and "Quick Search" to the default menu's "Kestro"
 * and "File" submenus. install_tray builds a template tray icon with a one-item menu, and a left
 * click on the icon toggles search through the shared SearchEnabledFlag state. Update checks from
 * either menu run as spawned tasks.
 */
#include "lib/menu_and_tray.hpp"

#include <cstdio>

#include "lib/tray_icon_png.hpp"
#include "search/search_toggle.hpp"
#include "shell/os.hpp"
#include "shell/runtime.hpp"
#include "updates/interactive_check.hpp"

namespace kestro_lib {

shell::Status install_app_menu(const shell::ShellApp& app) {
    auto menu = shell::build_default_menu(app);
    // Each failing step returns its error at once, and the menu is then never installed.
    if (!menu) return menu.error();
    auto quick_search = shell::build_menu_item(app, "quick_search", "Quick Search");
    if (!quick_search) return quick_search.error();
    auto check_updates = shell::build_menu_item(app, "app_check_updates", "Check for Updates...");
    if (!check_updates) return check_updates.error();

    auto entries = shell::list_menu_items(*menu);
    if (!entries) return entries.error();
    // Submenus are matched by exact text; if a title is missing, its item is simply not inserted
    // and the menu is still set.
    for (const auto& entry : *entries) {
        if (entry->kind != shell::MenuNode::Kind::Submenu) continue;
        auto text = shell::get_submenu_text(entry);
        if (!text) return text.error();
        if (*text == "Kestro") {
            // Index 1 places the item second in "Kestro", while quick search goes first in "File".
            if (auto r = shell::insert_menu_item(entry, *check_updates, 1); !r) return r;
        } else if (*text == "File") {
            if (auto r = shell::insert_menu_item(entry, *quick_search, 0); !r) return r;
        }
    }
    if (auto r = shell::set_app_menu(app, std::move(*menu)); !r) return r;
    // The handler is attached only after the menu has been set.
    shell::set_menu_event_handler(app, on_app_menu_event);
    return {};
}

shell::Status install_tray(const shell::ShellApp& app) {
    auto image = shell::decode_image(tray_icon_png());
    if (!image) return shell::make_error(tray_image_error(image.error()));
    // "check_updates" differs from the app menu's "app_check_updates", so each handler starts its
    // own kind of update task.
    auto item = shell::build_menu_item(app, "check_updates", "Check for Updates...");
    if (!item) return item.error();
    auto menu = shell::build_menu(app, {*item});
    if (!menu) return menu.error();

    shell::TrayBuilder tray;
    tray.icon = std::move(*image);
    tray.icon_is_template = true;
    tray.menu = std::move(*menu);
    // Left clicks go to on_tray_pointer_event instead of opening the menu.
    tray.menu_on_left_click = false;
    shell::set_tray_menu_event_handler(tray, on_tray_menu_event);
    shell::set_tray_pointer_handler(tray, on_tray_pointer_event);
    auto built = shell::build_tray(app, std::move(tray));
    if (!built) return built.error();
    return {};
}

void on_app_menu_event(const shell::ShellApp& app, const shell::MenuEventId& id) {
    if (id.id == "app_check_updates") {
        shell::spawn_task(app, menu_check_updates_task(shell::clone_app_handle(app)));
    } else if (id.id == "quick_search") {
        const auto& flag = shell::get_state<SearchEnabledFlag>(app);
        request_search_toggle(app, flag);
    }
}

void on_tray_menu_event(const shell::ShellApp& app, const shell::MenuEventId& id) {
    shell::print_line("🔧 Tray menu event triggered: " + menu_id_debug(id));
    if (id.id == "check_updates") {
        shell::print_line("🔧 Calling check_for_updates...");
        shell::spawn_task(app, tray_check_updates_task(shell::clone_app_handle(app)));
    }
}

void on_tray_pointer_event(const shell::ShellApp& app, const shell::TrayPointerEvent& event) {
    // Only a left-button click in the Up state toggles search; every other pointer event is
    // ignored.
    if (event.kind != shell::TrayPointerEvent::Kind::Click ||
        event.button != shell::TrayPointerEvent::Button::Left ||
        event.state != shell::TrayPointerEvent::ButtonState::Up) {
        return;
    }
    // Looked up with try_get_state; without the flag, the click does nothing.
    const auto* flag = shell::try_get_state<SearchEnabledFlag>(app);
    if (flag == nullptr) return;
    request_search_toggle(app, *flag);
}

std::string tray_image_error(const shell::Error& decode_error) {
    return "Failed to load tray icon: " + decode_error.message;
}

std::string menu_id_debug(const shell::MenuEventId& id) {
    std::string out = "MenuId(\"";
    for (unsigned char c : id.id) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\")";
}

}  // namespace kestro_lib
