#include "updates/interactive_check.hpp"

#include "shell/dialog.hpp"
#include "shell/updater.hpp"
#include "updates/enabling_rule.hpp"
#include "updates/offer.hpp"

namespace kestro_lib {

shell::Task check_updates_interactive(shell::ShellApp app) {
    const bool enabled = shell::get_state<DesktopUpdatesEnabled>(app).value;
    const auto& dialogs = shell::get_state<shell::DialogService>(app);
    const auto show = [&](const std::string& title, const std::string& text,
                          shell::MessageKind kind) {
        (void)shell::show_message_dialog(dialogs, title, text, kind, shell::MessageButtons::Ok);
    };
    if (!enabled) {
        show("Kestro Updates",
             "Automatic updates are not configured for this build. Install a newer Kestro build "
             "to update.",
             shell::MessageKind::Info);
        co_return;
    }
    auto updater = shell::get_updater(app);
    if (!updater) {
        show("Updates Not Available", "Update checking is not available in this build.",
             shell::MessageKind::Warning);
        co_return;
    }
    auto outcome = co_await shell::check_for_update(updater.value());
    if (auto* update = std::get_if<shell::AvailableUpdate>(&outcome)) {
        co_await offer_and_install_update(app, std::move(*update));
    } else if (auto* error = std::get_if<shell::UpdaterError>(&outcome)) {
        show("Update Check Failed",
             "Failed to check for updates: " + shell::describe_update_error(*error),
             shell::MessageKind::Error);
    } else {
        show("No Updates Available",
             "Kestro\nversion " + shell::format_version(shell::package_info(app).version) +
                 "\n\nYou're up to date!",
             shell::MessageKind::Info);
    }
}

shell::Task menu_check_updates_task(shell::ShellApp app) {
    co_await check_updates_interactive(std::move(app));
}

shell::Task tray_check_updates_task(shell::ShellApp app) {
    co_await check_updates_interactive(std::move(app));
}

shell::Task run_check_for_updates_command(shell::CommandRequest request) {
    co_await check_updates_interactive(shell::get_command_app_handle(request));
    shell::resolve_command(request, nullptr);
}

}  // namespace kestro_lib
