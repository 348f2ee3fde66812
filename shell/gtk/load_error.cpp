// A failed top-level load: a readable page instead of WebKit's (dark text on a see-through
// window), and tries again by itself until the address answers.
#include <string>

#include "gtk_backend.hpp"
#include "load_retry.hpp"

namespace shell::gtk {

namespace {

// Failures that are no error of the address: a load stopped or replaced by another, or turned
// into a download by the program.
bool is_replaced_load(const GError* error) {
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR,
                           WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
           g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

void cancel_timer(LoadRetry& retry) {
    if (retry.timer != 0) g_source_remove(retry.timer);
    retry.timer = 0;
}

void schedule_try(WindowState& state);

void try_again(WindowState& state) {
    if (state.closing) return;
    // A load under way (a click on the page's button, a deep link) answers for itself; should it
    // end in nothing that loads, the next try still comes.
    if (webkit_web_view_is_loading(state.view)) {
        schedule_try(state);
        return;
    }
    webkit_web_view_load_uri(state.view, state.load_retry.uri.c_str());
}

gboolean on_try_due(gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    state.load_retry.timer = 0;
    try_again(state);
    return G_SOURCE_REMOVE;
}

void schedule_try(WindowState& state) {
    auto& retry = state.load_retry;
    cancel_timer(retry);
    const auto delay = load_retry_delay(retry.attempts);
    if (retry.attempts < G_MAXUINT) ++retry.attempts;
    retry.timer = g_timeout_add_seconds(static_cast<guint>(delay.count()), on_try_due, &state);
}

// A network that comes back is the likeliest moment for the address to answer.
void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    if (!available || state.load_retry.timer == 0) return;  // nothing waiting, or a try under way
    cancel_timer(state.load_retry);
    try_again(state);
}

void watch_network(WindowState& state) {
    if (state.load_retry.network_watch != 0) return;
    state.load_retry.network_watch = g_signal_connect(
        g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), &state);
}

void unwatch_network(LoadRetry& retry) {
    if (retry.network_watch == 0) return;
    g_signal_handler_disconnect(g_network_monitor_get_default(), retry.network_watch);
    retry.network_watch = 0;
}

}  // namespace

bool show_load_error(WindowState& state, const char* failing_uri, const GError* error) {
    if (state.closing || is_replaced_load(error) || !failing_uri || !*failing_uri) return false;
    auto& retry = state.load_retry;
    retry.uri = failing_uri;
    const std::string page =
        load_error_page(retry.uri, error && error->message ? error->message : "unknown error");
    // No base address: the page is about:blank of no origin, so the bridge never takes its
    // messages for the workspace page's, and its link loads the address anew even when the
    // address has a fragment.
    retry.page_requested = true;
    webkit_web_view_load_alternate_html(state.view, page.c_str(), retry.uri.c_str(), nullptr);
    schedule_try(state);
    watch_network(state);
    return true;
}

void load_error_started(WindowState& state) {
    auto& retry = state.load_retry;
    retry.page_shown = retry.page_requested;
    retry.page_requested = false;
}

bool load_error_shown(const WindowState& state) {
    return state.load_retry.page_shown || state.load_retry.page_requested;
}

void load_error_resolved(WindowState& state, bool finished) {
    auto& retry = state.load_retry;
    cancel_timer(retry);
    unwatch_network(retry);
    // Only a page that loaded to its end starts the delays afresh: one that fails after its
    // commit keeps them growing.
    if (finished) retry.attempts = 0;
}

void stop_load_retry(WindowState& state) {
    cancel_timer(state.load_retry);
    unwatch_network(state.load_retry);
}

}  // namespace shell::gtk
