/*
 * Asks in a dialog whether to install a found update and, on yes, downloads and installs it.
 * Progress reports are ignored, the end of the download is printed, and the install result is
 * discarded.
 */
#include "updates/offer.hpp"

#include "shell/dialog.hpp"
#include "shell/os.hpp"

namespace kestro_lib {

shell::Task offer_and_install_update(shell::ShellApp app, shell::AvailableUpdate update) {
    const auto& dialogs = shell::get_state<shell::DialogService>(app);
    std::string title = "Update Available";
    std::string text =
        "A new version " + update.version + " is available. Would you like to update now?";
    const bool accepted = co_await shell::ask_dialog(dialogs, std::move(title), std::move(text),
                                                     shell::MessageKind::Info);
    if (!accepted) co_return;
    (void)co_await shell::download_and_install_update(
        std::move(update), [](std::size_t, std::optional<std::uint64_t>) {},
        [] { shell::print_line("Update download finished"); });
}

}  // namespace kestro_lib
