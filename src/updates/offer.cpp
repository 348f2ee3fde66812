#include "updates/offer.hpp"

#include "shell/dialog.hpp"
#include "shell/os.hpp"

namespace kestro_lib {

shell::Task offer_and_install_update(shell::ShellApp app, shell::AvailableUpdate update) {
    const auto& dialogs = shell::get_state<shell::DialogService>(app);
    const std::string text =
        "A new version " + update.version + " is available. Would you like to update now?";
    if (!shell::ask_dialog(dialogs, "Update Available", text, shell::MessageKind::Info)) co_return;
    (void)co_await shell::download_and_install_update(
        std::move(update), [](std::size_t, std::optional<std::uint64_t>) {},
        [] { shell::print_line("Update download finished"); });
}

}  // namespace kestro_lib
