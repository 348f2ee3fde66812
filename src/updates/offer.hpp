#pragma once
// Offering a newer release to the user, then downloading and installing it.
#include "shell/app.hpp"
#include "shell/runtime.hpp"
#include "shell/updater.hpp"

namespace kestro_lib {

shell::Task offer_and_install_update(shell::ShellApp app, shell::AvailableUpdate update);

}  // namespace kestro_lib
