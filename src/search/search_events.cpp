/*
 * Bridges the search window and the pages through three events. It emits "search-window-open"
 * whenever the window is shown or hidden. It listens on the main window for the page turning
 * search on or off and for the page asking to close the window. The enabled event writes the
 * shared flag that toggles read, and turning search off also closes the window.
 */
#include "search/search_events.hpp"

#include "lib/json_payload.hpp"
#include "shell/os.hpp"
#include "shell/window.hpp"

namespace kestro_lib {

shell::Status emit_search_window_open(const shell::ShellApp& app, bool open) {
    return shell::emit_event(app, kSearchOpenEvent, open);
}

std::optional<bool> parse_json_bool(std::string_view payload) {
    // Only exact "true" or "false" text counts; "1", "\"true\"" or an empty payload give none, and
    // the caller then ignores the event.
    const auto text = json_payload_text(payload);
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

void on_search_window_enabled(const shell::ShellApp& app, const SearchEnabledFlag& flag,
                              const shell::EventPayload& payload) {
    const auto value = parse_json_bool(payload.json);
    if (!value) return;
    const std::string text = *value ? "true" : "false";
    shell::print_line("🔍 Event received: search-window-enabled = " + text);
    {
        // The lock covers only the write, so the window calls below never run while the flag is
        // held.
        std::lock_guard lock(flag->mutex);
        flag->value = *value;
    }
    shell::print_line("🔍 Search window state updated to " + text);
    if (*value) return;
    shell::print_line("🔍 Search disabled, cleaning up search window");
    auto window = shell::get_window_by_label(app, kSearchLabel);
    if (!window) return;
    (void)shell::close_window(*window);
    shell::print_line("🔍 Search window closed and cleaned up");
}

void on_search_close_requested(const shell::ShellApp& app, const shell::EventPayload& payload) {
    (void)payload;
    shell::print_line("🔍 Event received: search-window-close-requested");
    // The window is hidden rather than closed, so a later toggle finds it by label and shows it
    // again without rebuilding it.
    auto window = shell::get_window_by_label(app, kSearchLabel);
    if (!window) return;
    (void)emit_search_window_open(app, false);
    (void)shell::set_always_on_top(*window, false);
    (void)shell::set_window_visible(*window, false);
    shell::print_line("🔍 Search window closed via close request");
}

void listen_search_events(const shell::ShellWindow& main, const SearchEnabledFlag& flag) {
    (void)shell::listen_event(
        main, kSearchEnabledEvent,
        [app = shell::clone_app_handle(main.app()), flag](const shell::EventPayload& payload) {
            on_search_window_enabled(app, flag, payload);
        });
    (void)shell::listen_event(
        main, kSearchCloseRequestedEvent,
        [app = shell::clone_app_handle(main.app())](const shell::EventPayload& payload) {
            on_search_close_requested(app, payload);
        });
}

}  // namespace kestro_lib
