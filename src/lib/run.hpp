#pragma once
// The program's entry: start-up up to the event loop, and the run-event callback.
#include "shell/app.hpp"

namespace kestro_lib {

// Never returns; must be called on the process's main thread.
[[noreturn]] void run();

void on_run_event(const shell::ShellApp& app, const shell::ShellRunEvent& event);

}  // namespace kestro_lib
