#pragma once
// The update check that the menus and the page command start, with its dialogs.
#include <memory>
#include <mutex>
#include <vector>

#include "shell/app.hpp"
#include "shell/commands.hpp"
#include "shell/runtime.hpp"

namespace kestro_lib {

// The interactive check that runs now, if any. Requests made meanwhile join it instead of
// starting a second one with a second dialog; the page calls among them are answered when it ends.
struct RunningUpdateCheck {
    std::mutex mutex;
    bool running = false;
    std::vector<shell::CommandRequest> waiting;
};
struct InteractiveUpdateCheck {
    std::shared_ptr<RunningUpdateCheck> run = std::make_shared<RunningUpdateCheck>();
};

// One complete check with its dialog, whether or not another one runs.
shell::Task check_updates_interactive(shell::ShellApp app);
// The starters: each runs the check, or joins the one that runs now.
shell::Task menu_check_updates_task(shell::ShellApp app);
shell::Task tray_check_updates_task(shell::ShellApp app);
// Answers the page with null once the check it started or joined is over.
shell::Task run_check_for_updates_command(shell::CommandRequest request);

}  // namespace kestro_lib
