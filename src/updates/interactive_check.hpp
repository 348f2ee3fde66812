#pragma once
// The update check that the menus and the page command start, with its dialogs.
#include "shell/app.hpp"
#include "shell/commands.hpp"
#include "shell/runtime.hpp"

namespace kestro_lib {

shell::Task check_updates_interactive(shell::ShellApp app);
shell::Task menu_check_updates_task(shell::ShellApp app);
shell::Task tray_check_updates_task(shell::ShellApp app);
// Answers the page with null once the whole check is over.
shell::Task run_check_for_updates_command(shell::CommandRequest request);

}  // namespace kestro_lib
