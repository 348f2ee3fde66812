// The event bus: named events to the pages of every web view and to native listeners.
#include "shell/events.hpp"

#include <algorithm>

#include "app_core.hpp"

namespace shell {

namespace {

using detail::AppCore;
using detail::ListenerEntry;

// Invalid UTF-8 in a payload string is replaced with U+FFFD rather than making dump throw, so a
// bad payload string never turns emit into an exception.
constexpr auto kReplace = nlohmann::json::error_handler_t::replace;

// Accepts only ASCII letters, digits, '-', '/', ':' and '_'; bytes of 0x80 and above fail, as do
// '.' and space.
bool is_event_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
}

// The one place that knows how the page side receives an event: the core page script's
// dispatcher gets the event with the page's matching listeners as [handler, listener id] pairs.
std::string page_dispatch_script(std::string_view name, const std::string& payload_json,
                                 std::string_view target, const nlohmann::json& listeners) {
    // Dumping a one-string JSON value with ensure_ascii gives a double-quoted ASCII literal that
    // is also valid JavaScript, e.g. a/b becomes "a/b" with its quotes.
    const auto quote = [](std::string_view s) {
        return nlohmann::json(std::string(s)).dump(-1, ' ', true, kReplace);
    };
    // The leading `window.__kestroDispatch &&` makes a page without the dispatcher evaluate to a
    // falsy value instead of throwing. An empty target is sent as null.
    return "window.__kestroDispatch && window.__kestroDispatch({event: " + quote(name) +
           ", payload: " + payload_json + ", target: " + (target.empty() ? "null" : quote(target)) +
           ", listeners: " + listeners.dump() + "})";
}

// Unlike native listeners, a page listener with an empty target does not receive a targeted event,
// because its empty target never equals the non-empty one.
bool page_listener_matches(const detail::PageListener& l, std::string_view name,
                           std::string_view target) {
    return l.name == name && (target.empty() || l.target == target);
}

// Page delivery is queued on the main loop in emit order; the emitter does not wait for it. Only
// web views whose page listens get a script.
void deliver_to_pages(const ShellApp& app, std::string_view target, std::string_view name,
                      const std::string& payload_json) {
    auto& core = app.core();
    std::vector<std::pair<std::shared_ptr<detail::WindowRecord>, std::string>> deliveries;
    {
        // The lock order is windows_mutex first, then each record's mutex. Scripts are only built
        // under these locks; they are evaluated later on the main thread with no lock held.
        std::lock_guard lock(core.windows_mutex);
        for (auto& [label, record] : core.windows) {
            nlohmann::json listeners = nlohmann::json::array();
            {
                std::lock_guard record_lock(record->mutex);
                for (const auto& l : record->page_listeners) {
                    if (page_listener_matches(l, name, target)) {
                        listeners.push_back({l.handler, l.id});
                    }
                }
            }
            if (listeners.empty()) continue;
            // Holding the record's shared_ptr keeps the record alive until the queued script runs,
            // even if the window leaves core.windows first.
            deliveries.emplace_back(record,
                                    page_dispatch_script(name, payload_json, target, listeners));
        }
    }
    if (deliveries.empty()) return;
    // Capturing core_ptr() by value keeps the core alive for the queued task.
    run_on_main_thread(app, [core = app.core_ptr(), deliveries = std::move(deliveries)] {
        for (auto& [record, script] : deliveries) {
            // A page that is gone simply misses the event.
            if (!record->closed) (void)core->backend->evaluate_script(record->id, script);
        }
    });
}

void deliver_to_listeners(AppCore& core, std::string_view name, std::string_view target,
                          const EventPayload& payload) {
    std::vector<std::shared_ptr<EventListener>> hits;
    {
        // Matches are copied under events_mutex and called after it is released. A listener may
        // therefore add listeners or emit without deadlocking. The shared_ptr keeps each callable
        // alive even if its entry is removed meanwhile.
        std::lock_guard lock(core.events_mutex);
        for (auto& l : core.listeners) {
            if (l.name != name) continue;
            // An app-wide listener (empty target) gets every event of its name. A window listener
            // gets broadcasts and events aimed at its own label. With a listener on "main",
            // emit_event_to "main" reaches it, emit_event_to "other" does not, and emit_event
            // does.
            if (target.empty() || l.target.empty() || l.target == target) hits.push_back(l.fn);
        }
    }
    // Listeners run synchronously on the emitter's thread, in registration order.
    for (auto& fn : hits) (*fn)(payload);
}

Status emit(const ShellApp& app, std::string_view target, std::string_view name,
            const nlohmann::json& payload) {
    if (auto ok = detail::check_event_name(name); !ok) return ok;
    // Native listeners get the payload with non-ASCII kept as UTF-8. Pages are queued first, so
    // native listeners usually run before any page sees the event.
    EventPayload text{payload.dump(-1, ' ', false, kReplace)};
    // ASCII-only for the script: no line separators or other surprises inside JavaScript source.
    deliver_to_pages(app, target, name, payload.dump(-1, ' ', true, kReplace));
    deliver_to_listeners(app.core(), name, target, text);
    return {};
}

Result<ListenerId> add_listener(AppCore& core, std::string_view name, std::string target,
                                EventListener listener) {
    if (auto ok = detail::check_event_name(name); !ok) return ok.error();
    std::lock_guard lock(core.events_mutex);
    // Page listener ids come from the same counter (see add_page_listener), so native and page
    // listeners of one core never share an id.
    const ListenerId id = core.next_listener_id++;
    core.listeners.push_back(ListenerEntry{id, std::string(name), std::move(target),
                                           std::make_shared<EventListener>(std::move(listener))});
    return id;
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), is_event_name_char);
}

namespace detail {

Status check_event_name(std::string_view name) {
    if (!is_valid_event_name(name)) {
        return make_error("invalid event name: '" + std::string(name) +
                          "' (use letters, digits, '-', '/', ':' and '_' only)");
    }
    return {};
}

Result<ListenerId> add_page_listener(const ShellWindow& webview, std::string_view name,
                                     std::string target, std::uint64_t handler) {
    if (auto ok = check_event_name(name); !ok) return ok.error();
    auto& core = webview.app().core();
    ListenerId id = 0;
    {
        std::lock_guard lock(core.events_mutex);
        // The id is drawn under events_mutex, which is released before the record mutex is taken,
        // so the two locks are never held together. If the window turns out closed, that id is
        // simply never used.
        id = core.next_listener_id++;
    }
    auto& record = webview.record();
    std::lock_guard lock(record.mutex);
    if (record.closed) return make_error("window '" + record.label + "' is closed");
    record.page_listeners.push_back(
        PageListener{id, std::string(name), std::move(target), handler});
    return id;
}

void remove_page_listener(const ShellWindow& webview, std::string_view name, ListenerId id) {
    auto& record = webview.record();
    std::lock_guard lock(record.mutex);
    // Both id and name must match. An unknown pair changes nothing.
    std::erase_if(record.page_listeners,
                  [&](const PageListener& l) { return l.id == id && l.name == name; });
}

void clear_page_listeners(WindowRecord& record) {
    std::lock_guard lock(record.mutex);
    record.page_listeners.clear();
}

}  // namespace detail

Status emit_event(const ShellApp& app, std::string_view name, const nlohmann::json& payload) {
    return emit(app, {}, name, payload);
}

Status emit_event_to(const ShellApp& app, std::string_view target_label, std::string_view name,
                     const nlohmann::json& payload) {
    // An empty label would mean broadcast to emit, so it is refused here.
    if (target_label.empty()) return make_error("an event target needs a window label");
    return emit(app, target_label, name, payload);
}

Result<ListenerId> listen_event(const ShellApp& app, std::string_view name,
                                EventListener listener) {
    // The empty target makes this an app-wide listener.
    return add_listener(app.core(), name, {}, std::move(listener));
}

Result<ListenerId> listen_event(const ShellWindow& window, std::string_view name,
                                EventListener listener) {
    // The window's label becomes the target, so only broadcasts and events sent to this label
    // reach the listener.
    return add_listener(window.app().core(), name, window.label(), std::move(listener));
}

}  // namespace shell
