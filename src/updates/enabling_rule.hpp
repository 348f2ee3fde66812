#pragma once
// Whether this build updates itself, and the scheduled silent checks.
#include <string_view>

#include "shell/app.hpp"
#include "shell/config.hpp"
#include "shell/runtime.hpp"

namespace kestro_lib {

struct DesktopUpdatesEnabled {
    bool value = false;
};

// Trims the characters with the Unicode White_Space property (UTF-8).
std::string_view trim_unicode_white_space(std::string_view text);

// The enabling rule on the configuration's "updater" entry; an unreadable entry disables.
bool updates_enabled(const shell::ApplicationConfiguration& config);

// Setup steps 1 and 2: register DesktopUpdatesEnabled and the slot of the running interactive
// check; when enabled, add the updater and start the scheduled checks.
shell::Status setup_updates(const shell::ShellApp& app);

shell::Task run_scheduled_update_checks(shell::ShellApp app);
shell::Task check_updates_silent(shell::ShellApp app);

}  // namespace kestro_lib
