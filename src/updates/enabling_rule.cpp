/*
 * Decides from the "updater" plugin configuration whether this build updates itself. When it does,
 * the code adds the updater and runs silent checks: one five seconds after start, then one every
 * 14400 s, which is four hours. setup_updates stores the enabled flag and the interactive-check
 * slot in every case, so the menu check can read them even when updates are off.
 */
#include "updates/enabling_rule.hpp"

#include <chrono>
#include <cstdint>

#include "shell/os.hpp"
#include "shell/updater.hpp"
#include "updates/interactive_check.hpp"
#include "updates/offer.hpp"

namespace kestro_lib {

namespace {

bool is_white_space(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// Decodes one code point of valid UTF-8 at `i`; its length goes to `len`.
std::uint32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = c;
    len = 1;
    // The lead byte sets the length, and a stray continuation byte (0x80 to 0xBF) passes as a
    // one-byte value. Example: "\xC2\xA0" gives len 2 and (0x02 << 6) | 0x20 = 0xA0, the no-break
    // space.
    if (c >= 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else if (c >= 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xC0) {
        len = 2;
        cp = c & 0x1F;
    }
    // A sequence cut off by the end of the text counts as its lead byte alone, so the loop below
    // never reads past the view.
    if (i + len > s.size()) {
        len = 1;
        return c;
    }
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

// The start of the trailing code point ending at `end`.
std::size_t previous_start(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t len = 0;
        if (!is_white_space(decode_at(text, begin, len))) break;
        begin += len;
    }
    std::size_t end = text.size();
    // The back loop stops at begin, so all-white text gives an empty view. The result points into
    // the caller's buffer.
    while (end > begin) {
        const std::size_t start = previous_start(text, end);
        std::size_t len = 0;
        if (!is_white_space(decode_at(text, start, len))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool updates_enabled(const shell::ApplicationConfiguration& config) {
    const auto entry = shell::read_plugin_config(config, "updater");
    if (!entry) return false;
    const auto updater = shell::read_updater_config(entry.value());
    if (!updater) return false;
    // A key that is blank after trimming, a key that is exactly "dev-placeholder", or an empty
    // endpoint list each leave updates off.
    return !trim_unicode_white_space(updater->pubkey).empty() &&
           updater->pubkey != "dev-placeholder" && !updater->endpoints.empty();
}

shell::Status setup_updates(const shell::ShellApp& app) {
    const bool enabled = updates_enabled(shell::app_config(app));
    shell::manage_state(app, DesktopUpdatesEnabled{enabled});
    shell::manage_state(app, InteractiveUpdateCheck{});
    if (!enabled) return {};
    // A failed plugin registration is returned before any checks are scheduled, while the stored
    // enabled flag stays true.
    if (auto added = shell::register_plugin(app, shell::make_updater_plugin()); !added) {
        return added;
    }
    shell::spawn_task(app, run_scheduled_update_checks(shell::clone_app_handle(app)));
    return {};
}

shell::Task check_updates_silent(shell::ShellApp app) {
    auto updater = shell::get_updater(app);
    // A build without an updater checks nothing. Failures here are only printed and never shown in
    // a dialog.
    if (!updater) co_return;
    auto outcome = co_await shell::check_for_update(updater.value());
    if (auto* error = std::get_if<shell::UpdaterError>(&outcome)) {
        shell::print_line("Silent update check failed: " + shell::describe_update_error(*error));
    } else if (auto* update = std::get_if<shell::AvailableUpdate>(&outcome)) {
        shell::print_line("Update available: " + update->version);
        co_await offer_and_install_update(app, std::move(*update));
    } else {
        shell::print_line("No updates available");
    }
}

shell::Task run_scheduled_update_checks(shell::ShellApp app) {
    using namespace std::chrono_literals;
    co_await shell::sleep(5s);
    shell::print_line("Running startup update check...");
    co_await check_updates_silent(shell::clone_app_handle(app));
    auto timer = shell::periodic_timer(shell::Clock::now(), 14400s);
    // One tick is awaited before the loop, so the periodic checks begin only after at least two
    // ticks. Each check is awaited before the next tick, so scheduled checks never overlap.
    co_await timer.tick();
    for (;;) {
        co_await timer.tick();
        shell::print_line("Running periodic update check...");
        co_await check_updates_silent(shell::clone_app_handle(app));
    }
}

}  // namespace kestro_lib
