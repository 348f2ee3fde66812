// Modal dialogs: shown by the loop, waited for by the asking thread.
#include "shell/dialog.hpp"

#include <atomic>
#include <future>

#include "app_core.hpp"
#include "shell/os.hpp"

namespace shell {

bool show_message_dialog(const DialogService& dialogs, const std::string& title,
                         const std::string& text, MessageKind kind, MessageButtons buttons) {
    const ShellApp& app = dialogs.app;
    if (!app) return false;
    if (is_main_thread(app)) {
        // The loop cannot wait for itself: the dialog is shown, its answer is lost.
        print_error_line("a dialog was asked for on the main thread; its answer is not awaited");
        app.core().backend->show_dialog(title, text, kind, buttons, [](bool) {});
        return false;
    }
    auto answer = std::make_shared<std::promise<bool>>();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto result = answer->get_future();
    const bool posted = detail::post_to_main(
        app, [core = app.core_ptr(), title, text, kind, buttons, answer, answered] {
            core->backend->show_dialog(title, text, kind, buttons, [answer, answered](bool ok) {
                if (!answered->exchange(true)) answer->set_value(ok);
            });
        });
    if (!posted) return false;
    try {
        return result.get();
    } catch (const std::future_error&) {
        return false;  // the loop ended with the dialog still open
    }
}

bool ask_dialog(const DialogService& dialogs, const std::string& title, const std::string& text,
                MessageKind kind) {
    return show_message_dialog(dialogs, title, text, kind, MessageButtons::OkCancel);
}

}  // namespace shell
