// A top-level load that failed or left the window without a page: a readable page instead of
// WebKit's (dark text on a see-through window) or of nothing, and tries again by itself until the
// address answers.
#include <string>

#include "gtk_backend.hpp"
#include "load_retry.hpp"
#include "shell/os.hpp"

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

// For the tests only: KESTRO_TEST_ANSWER_SECONDS shortens the wait for an answer.
std::chrono::seconds answer_wait() {
    static const auto wait = answer_limit(g_getenv("KESTRO_TEST_ANSWER_SECONDS"));
    return wait;
}

void cancel_source(guint& source) {
    if (source != 0) g_source_remove(source);
    source = 0;
}

void schedule_try(WindowState& state);

void try_again(WindowState& state) {
    if (state.closing) return;
    // A load under way (a click on the page's button) answers for itself; should it end in
    // nothing that loads, the next try still comes.
    if (webkit_web_view_is_loading(state.view)) {
        schedule_try(state);
        return;
    }
    load_page(state, state.load_retry.uri);
}

gboolean on_try_due(gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    state.load_retry.timer = 0;
    try_again(state);
    return G_SOURCE_REMOVE;
}

void schedule_try(WindowState& state) {
    auto& retry = state.load_retry;
    cancel_source(retry.timer);
    const auto delay = load_retry_delay(retry.attempts);
    if (retry.attempts < G_MAXUINT) ++retry.attempts;
    retry.timer = g_timeout_add_seconds(static_cast<guint>(delay.count()), on_try_due, &state);
}

// A network that comes back is the likeliest moment for the address to answer; a route that
// changes on a network that stays up is not.
void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    auto& retry = state.load_retry;
    if (!network_returned(retry.network_available, available)) return;
    if (retry.timer == 0) return;  // a try under way
    cancel_source(retry.timer);
    try_again(state);
}

void watch_network(WindowState& state) {
    auto& retry = state.load_retry;
    if (retry.network_watch != 0) return;
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    retry.network_available = g_network_monitor_get_network_available(monitor);
    retry.network_watch =
        g_signal_connect(monitor, "network-changed", G_CALLBACK(on_network_changed), &state);
}

void unwatch_network(LoadRetry& retry) {
    if (retry.network_watch == 0) return;
    g_signal_handler_disconnect(g_network_monitor_get_default(), retry.network_watch);
    retry.network_watch = 0;
}

// No try is waiting and no network change starts one.
void end_error_state(LoadRetry& retry) {
    cancel_source(retry.timer);
    unwatch_network(retry);
}

// The error page is a document on about:blank; nothing else of ours commits there.
bool is_error_document(WebKitWebView* view) {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    const char* uri = resource ? webkit_web_resource_get_uri(resource) : nullptr;
    return uri && g_str_equal(uri, "about:blank");
}

void show_error_page(WindowState& state, const std::string& failed, const std::string& reason,
                     std::string try_uri) {
    if (state.closing) return;
    auto& retry = state.load_retry;
    retry.uri = std::move(try_uri);
    retry.started_meanwhile.clear();
    end_error_state(retry);
    print_error_line(load_failure_line(state.label, failed, reason));
    const std::string page = load_error_page(failed, reason, retry.uri);
    // No base address: the page is about:blank of no origin, so the bridge never takes its
    // messages for the workspace page's, and its link loads the address anew even when the
    // address has a fragment.
    ++retry.pages_requested;
    webkit_web_view_load_alternate_html(state.view, page.c_str(), retry.uri.c_str(), nullptr);
}

gboolean on_no_answer(gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    state.load_retry.answer_timer = 0;
    if (state.closing || state.shows_page) return G_SOURCE_REMOVE;
    const char* uri = webkit_web_view_get_uri(state.view);
    const std::string target = uri ? uri : "";
    webkit_web_view_stop_loading(state.view);
    show_no_page(state, target, NoPage::NoAnswer, static_cast<unsigned>(answer_wait().count()));
    return G_SOURCE_REMOVE;
}

}  // namespace

bool show_load_error(WindowState& state, const char* failing_uri, const GError* error) {
    if (state.closing || is_replaced_load(error) || !failing_uri || !*failing_uri) return false;
    show_error_page(state, failing_uri,
                    failed_load_reason(failing_uri, error && error->message ? error->message : ""),
                    retry_address(failing_uri, state.committed_uri, state.first_uri));
    return true;
}

void show_no_page(WindowState& state, const std::string& uri, NoPage why, unsigned detail) {
    // An address outside the workspace is refused every time: back to the window's own pages.
    const std::string_view retried = why == NoPage::LeftWorkspace ? std::string_view() : uri;
    show_error_page(state, uri, no_page_reason(why, detail),
                    retry_address(retried, state.committed_uri, state.first_uri));
}

void load_page(WindowState& state, const std::string& uri) {
    auto& retry = state.load_retry;
    end_error_state(retry);
    if (retry.pages_requested > 0) retry.started_meanwhile = uri;
    webkit_web_view_load_uri(state.view, uri.c_str());
}

void load_started(WindowState& state) {
    load_answered(state);
    if (state.closing || state.shows_page) return;
    state.load_retry.answer_timer =
        g_timeout_add_seconds(static_cast<guint>(answer_wait().count()), on_no_answer, &state);
}

void load_answered(WindowState& state) {
    cancel_source(state.load_retry.answer_timer);
}

bool error_page_committed(WindowState& state) {
    auto& retry = state.load_retry;
    retry.page_shown = retry.pages_requested > 0 && is_error_document(state.view);
    if (!retry.page_shown) return false;
    --retry.pages_requested;
    state.shows_page = false;
    // The page may have replaced a load the program started after asking for it.
    if (!retry.started_meanwhile.empty()) {
        const std::string uri = std::move(retry.started_meanwhile);
        retry.started_meanwhile.clear();
        load_page(state, uri);
        return true;
    }
    schedule_try(state);
    watch_network(state);
    return true;
}

bool load_error_shown(const WindowState& state) {
    return state.load_retry.page_shown;
}

void load_error_resolved(WindowState& state, bool finished) {
    auto& retry = state.load_retry;
    end_error_state(retry);
    state.shows_page = true;
    retry.pages_requested = 0;
    retry.started_meanwhile.clear();
    // Only a page that loaded to its end starts the delays afresh: one that fails after its
    // commit keeps them growing.
    if (finished) retry.attempts = 0;
}

void stop_load_retry(WindowState& state) {
    end_error_state(state.load_retry);
    load_answered(state);
}

}  // namespace shell::gtk
