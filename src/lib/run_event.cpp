/*
 * Brings "main" back on a Reopen run event, showing and focusing it if it exists.
 */
#include "lib/main_window.hpp"
#include "lib/run.hpp"
#include "shell/window.hpp"

namespace kestro_lib {

void on_run_event(const shell::ShellApp& app, const shell::ShellRunEvent& event) {
    if (event.kind != shell::ShellRunEvent::Kind::Reopen) return;
    auto main = shell::get_window_by_label(app, kMainLabel);
    if (!main) return;
    (void)shell::set_window_visible(*main, true);
    (void)shell::set_window_focus(*main);
}

}  // namespace kestro_lib
