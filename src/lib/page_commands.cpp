/*
 * Answers the page's own commands. handle_invoke claims check_for_updates, which a spawned task
 * answers later, and show_window, which is answered at once from show_window's result. It returns
 * false for anything else.
 */
#include "lib/page_commands.hpp"

#include "lib/main_window.hpp"
#include "shell/runtime.hpp"
#include "shell/window.hpp"
#include "updates/interactive_check.hpp"

namespace kestro_lib {

shell::Result<std::monostate> show_window(const shell::ShellApp& app) {
    auto main = shell::get_window_by_label(app, kMainLabel);
    // Each failure has its own message, and handle_invoke passes that message to the page as the
    // rejection.
    if (!main) return shell::make_error("Main window not found");
    if (auto shown = shell::set_window_visible(*main, true); !shown) {
        return shell::make_error("Failed to show window: " +
                                 shell::describe_shell_error(shown.error()));
    }
    if (auto focused = shell::set_window_focus(*main); !focused) {
        return shell::make_error("Failed to set focus: " +
                                 shell::describe_shell_error(focused.error()));
    }
    return std::monostate{};
}

bool handle_invoke(shell::CommandRequest request) {
    if (request.command == "check_for_updates") {
        // The app handle is taken before the request is moved into the task.
        const shell::ShellApp app = shell::get_command_app_handle(request);
        shell::spawn_task(app, run_check_for_updates_command(std::move(request)));
        return true;
    }
    if (request.command == "show_window") {
        auto shown = show_window(shell::get_command_app_handle(request));
        if (shown) {
            // Success resolves with null.
            shell::resolve_command(request, nullptr);
        } else {
            shell::reject_command(request, shown.error().message);
        }
        return true;
    }
    return false;
}

}  // namespace kestro_lib
