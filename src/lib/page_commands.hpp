#pragma once
// The program's own page commands: show_window and check_for_updates.
#include <string>

#include "shell/app.hpp"
#include "shell/commands.hpp"
#include "shell/result.hpp"

namespace kestro_lib {

// The shell's command handler: true when the command is ours (answered now or by a task).
bool handle_invoke(shell::CommandRequest request);

// Shows and focuses "main"; the error text goes to the page.
shell::Result<std::monostate> show_window(const shell::ShellApp& app);

}  // namespace kestro_lib
