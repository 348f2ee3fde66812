#pragma once
// The search-window events exchanged with the pages.
#include <optional>
#include <string_view>

#include "search/search_toggle.hpp"
#include "shell/events.hpp"

namespace kestro_lib {

inline constexpr const char* kSearchOpenEvent = "search-window-open";
inline constexpr const char* kSearchEnabledEvent = "search-window-enabled";
inline constexpr const char* kSearchCloseRequestedEvent = "search-window-close-requested";

shell::Status emit_search_window_open(const shell::ShellApp& app, bool open);

// One JSON boolean with only JSON white space around it; none otherwise.
std::optional<bool> parse_json_bool(std::string_view payload);

void on_search_window_enabled(const shell::ShellApp& app, const SearchEnabledFlag& flag,
                              const shell::EventPayload& payload);
void on_search_close_requested(const shell::ShellApp& app, const shell::EventPayload& payload);

// Both listeners, on the "main" window.
void listen_search_events(const shell::ShellWindow& main, const SearchEnabledFlag& flag);

}  // namespace kestro_lib
