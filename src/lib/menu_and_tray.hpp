#pragma once
// The program's items in the application menu and the tray icon with its menu.
#include <string>

#include "shell/app.hpp"
#include "shell/image.hpp"
#include "shell/menu.hpp"
#include "shell/tray.hpp"

namespace kestro_lib {

shell::Status install_app_menu(const shell::ShellApp& app);
shell::Status install_tray(const shell::ShellApp& app);

void on_app_menu_event(const shell::ShellApp& app, const shell::MenuEventId& id);
void on_tray_menu_event(const shell::ShellApp& app, const shell::MenuEventId& id);
void on_tray_pointer_event(const shell::ShellApp& app, const shell::TrayPointerEvent& event);

std::string tray_image_error(const shell::Error& decode_error);
// The identifier's debug form: MenuId("...") with the text escaped.
std::string menu_id_debug(const shell::MenuEventId& id);

}  // namespace kestro_lib
