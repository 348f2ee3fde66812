#pragma once
// The setup hook: turns the built application into the running program.
#include <string>

#include "shell/app.hpp"
#include "shell/os.hpp"

namespace kestro_lib {

// What start-up hands to the setup hook.
struct SetupCapture {
    std::string workspace_url;
    shell::Instant startup_instant;
};

shell::Status setup_application(SetupCapture capture, const shell::ShellApp& app);

}  // namespace kestro_lib
