#pragma once
// Named events between native code and pages.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/app.hpp"
#include "shell/result.hpp"
#include "shell/window.hpp"

namespace shell {

// An event's payload as JSON text ("null" for an event sent without one).
struct EventPayload {
    std::string json;
};

using EventListener = std::function<void(const EventPayload& payload)>;
using ListenerId = std::uint64_t;

// Letters, digits, "-", "/", ":" and "_" only; not empty.
bool is_valid_event_name(std::string_view name);

// To the page listeners of every web view, then to the native listeners.
Status emit_event(const ShellApp& app, std::string_view name, const nlohmann::json& payload);
// To the listeners whose target is the window with this label (and the application-wide ones).
Status emit_event_to(const ShellApp& app, std::string_view target_label, std::string_view name,
                     const nlohmann::json& payload);

// Application-wide native listener; never removed.
Result<ListenerId> listen_event(const ShellApp& app, std::string_view name, EventListener listener);
// Native listener whose target is one window: it hears events sent to every target or to it.
Result<ListenerId> listen_event(const ShellWindow& window, std::string_view name,
                                EventListener listener);

}  // namespace shell
