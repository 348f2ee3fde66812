/*
 * Runs the update check that shows dialogs, started from the menu, the tray or a page command,
 * with at most one such run at a time. start_or_join takes the shared RunningUpdateCheck under its
 * mutex or, for a page call, queues the request. RunGuard then clears the run and answers the
 * queued calls with null when the check ends. Menu and tray requests that find a check running are
 * dropped. check_updates_interactive takes no run itself, so calling it directly bypasses the
 * one-at-a-time rule.
 */
#include "updates/interactive_check.hpp"

#include <optional>
#include <utility>

#include "shell/dialog.hpp"
#include "shell/updater.hpp"
#include "updates/enabling_rule.hpp"
#include "updates/offer.hpp"

namespace kestro_lib {

namespace {

shell::Task show(shell::ShellApp app, std::string title, std::string text,
                 shell::MessageKind kind) {
    // The dialog's result is discarded; only an Ok button is offered.
    const auto& dialogs = shell::get_state<shell::DialogService>(app);
    (void)co_await shell::show_message_dialog(dialogs, std::move(title), std::move(text), kind,
                                              shell::MessageButtons::Ok);
}

// Ends the run on every way out of it, an exception or a torn-down task included, and answers
// the page calls that joined it.
class RunGuard {
  public:
    explicit RunGuard(std::shared_ptr<RunningUpdateCheck> run) : run_(std::move(run)) {}
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    ~RunGuard() {
        std::vector<shell::CommandRequest> waiting;
        {
            std::lock_guard lock(run_->mutex);
            run_->running = false;
            // The waiting list is swapped out under the lock and answered after it, so
            // resolve_command runs without the mutex held. A request that arrives after running is
            // cleared starts a new run instead of joining this finished one.
            waiting.swap(run_->waiting);
        }
        for (const auto& request : waiting) shell::resolve_command(request, nullptr);
    }

  private:
    std::shared_ptr<RunningUpdateCheck> run_;
};

// Takes the run when no check runs; otherwise leaves `joining` (if any) to be answered by the
// running check and returns null.
std::shared_ptr<RunningUpdateCheck> start_or_join(const shell::ShellApp& app,
                                                  std::optional<shell::CommandRequest> joining) {
    auto run = shell::get_state<InteractiveUpdateCheck>(app).run;
    std::lock_guard lock(run->mutex);
    // Joining copies the page request into the list; a menu or tray start passes none, so its
    // request simply ends here.
    if (run->running) {
        if (joining) run->waiting.push_back(std::move(*joining));
        return nullptr;
    }
    run->running = true;
    return run;
}

shell::Task check_or_join(shell::ShellApp app) {
    auto run = start_or_join(app, std::nullopt);
    if (!run) co_return;
    RunGuard guard(std::move(run));
    co_await check_updates_interactive(std::move(app));
}

}  // namespace

// The strings are named locals: GCC 12 mishandles some temporaries inside a co_await expression.
shell::Task check_updates_interactive(shell::ShellApp app) {
    const bool enabled = shell::get_state<DesktopUpdatesEnabled>(app).value;
    std::string title;
    std::string text;
    shell::MessageKind kind = shell::MessageKind::Info;
    // The cases: no configured updates gives an info dialog and no updater gives a warning. A
    // found update shows the offer dialog instead of any message, a failed check shows an error,
    // and otherwise the up-to-date note shows with the package version.
    if (!enabled) {
        title = "Kestro Updates";
        text =
            "Automatic updates are not configured for this build. Install a newer Kestro build to "
            "update.";
    } else if (auto updater = shell::get_updater(app); !updater) {
        title = "Updates Not Available";
        text = "Update checking is not available in this build.";
        kind = shell::MessageKind::Warning;
    } else {
        auto outcome = co_await shell::check_for_update(updater.value());
        if (auto* update = std::get_if<shell::AvailableUpdate>(&outcome)) {
            co_await offer_and_install_update(app, std::move(*update));
            co_return;
        }
        if (auto* error = std::get_if<shell::UpdaterError>(&outcome)) {
            title = "Update Check Failed";
            text = "Failed to check for updates: " + shell::describe_update_error(*error);
            kind = shell::MessageKind::Error;
        } else {
            title = "No Updates Available";
            text = "Kestro\nversion " + shell::format_version(shell::package_info(app).version) +
                   "\n\nYou're up to date!";
        }
    }
    co_await show(app, std::move(title), std::move(text), kind);
}

shell::Task menu_check_updates_task(shell::ShellApp app) {
    co_await check_or_join(std::move(app));
}

shell::Task tray_check_updates_task(shell::ShellApp app) {
    co_await check_or_join(std::move(app));
}

shell::Task run_check_for_updates_command(shell::CommandRequest request) {
    const shell::ShellApp app = shell::get_command_app_handle(request);
    auto run = start_or_join(app, request);
    if (!run) co_return;  // the running check answers it
    {
        // The guard has its own scope, so joined calls are answered and the run is cleared before
        // this call is answered.
        RunGuard guard(std::move(run));
        co_await check_updates_interactive(app);
    }
    shell::resolve_command(request, nullptr);
}

}  // namespace kestro_lib
