// The web view of a window: settings, page scripts, page loads and the navigation policy.
#include <cstddef>
#include <string_view>

#include "crash_recovery.hpp"
#include "gtk_backend.hpp"
#include "navigation_stage.hpp"
#include "webkit_compat.hpp"

namespace shell::gtk {

namespace {

void report_load(WindowState& state, PageLoadEvent::Kind kind, const char* uri) {
    if (state.callbacks.page_load) state.callbacks.page_load(kind, uri ? uri : "");
}

void report_start(WindowState& state, const char* uri) {
    if (state.start_reported) return;
    state.start_reported = true;
    report_load(state, PageLoadEvent::Kind::Started, uri);
}

// Whether a person started the navigation: a link click or form submission made with a mouse
// button (Enter on a focused link or form reports button 1). WebKit also calls a page script a
// gesture while it runs inside a person's click anywhere, a frame's blur handler included.
bool by_person(WebKitNavigationAction* action) {
    const auto type = webkit_navigation_action_get_navigation_type(action);
    return (type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
            type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED) &&
           webkit_navigation_action_get_mouse_button(action) != 0;
}

// The main frame's response (or failure) for `uri` carries the mark of its navigation action;
// WebKit gives a redirect's action the type and button of the navigation it continues.
bool take_gesture(WindowState& state, const char* uri) {
    return state.pending_actions.main_answered(uri ? uri : "");
}

// A srcdoc document belongs inside a frame. Its navigation cannot be told from a frame's until it
// commits (no response, no frame in the action), so a top-level one is replaced there by the page
// before it.
bool refuse_srcdoc_page(WindowState& state, WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !g_str_equal(uri, "about:srcdoc")) return false;
    state.load_failed = true;  // not a loaded page
    const std::string previous = page_to_restore(state.committed_uri, state.first_uri);
    if (previous.empty()) {
        webkit_web_view_load_uri(view, "about:blank");
    } else {
        webkit_web_view_load_uri(view, previous.c_str());
    }
    return true;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    switch (load_event) {
        case WEBKIT_LOAD_STARTED:
            state.response_judged = false;
            state.load_failed = false;
            state.start_reported = false;
            load_started(state);
            break;
        case WEBKIT_LOAD_COMMITTED:
            // A new document: the old one's key and page listeners go before it can use them.
            start_page_bridge(state);
            if (state.callbacks.page_committed) state.callbacks.page_committed();
            load_answered(state);
            if (error_page_committed(state)) break;  // the window's own page, not the workspace's
            if (refuse_srcdoc_page(state, view)) break;
            load_error_resolved(state, false);
            if (const char* uri = webkit_web_view_get_uri(view)) state.committed_uri = uri;
            report_start(state, webkit_web_view_get_uri(view));
            break;
        case WEBKIT_LOAD_FINISHED:
            if (!state.load_failed && !load_error_shown(state)) {
                load_error_resolved(state, true);
                report_start(state, webkit_web_view_get_uri(view));
                report_load(state, PageLoadEvent::Kind::Finished, webkit_web_view_get_uri(view));
            }
            break;
        default:
            break;
    }
}

bool navigation_allowed(WindowState& state, const char* uri, bool gesture) {
    return !state.callbacks.navigation || state.callbacks.navigation(uri ? uri : "", gesture);
}

gboolean decide_navigation(WindowState& state, WebKitPolicyDecision* decision) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool gesture = by_person(action);
    switch (navigation_stage(uri ? uri : "")) {
        case NavigationStage::AtResponse:
            state.pending_actions.remember(uri ? uri : "", gesture);
            webkit_policy_decision_use(decision);
            break;
        case NavigationStage::Allow:
            webkit_policy_decision_use(decision);
            break;
        case NavigationStage::Now:
            if (navigation_allowed(state, uri, gesture)) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            break;
    }
    return TRUE;
}

gboolean decide_new_window(WindowState& state, WebKitPolicyDecision* decision) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Never a second web view: the program decides what a new-window request means.
    webkit_policy_decision_ignore(decision);
    if (state.callbacks.new_window) {
        state.callbacks.new_window(uri ? uri : "",
                                   webkit_navigation_action_is_user_gesture(action));
    }
    return TRUE;
}

bool is_attachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (!headers) return false;
    char* disposition = nullptr;
    if (!soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) {
        return false;
    }
    auto owned = adopt_string(disposition);
    return g_ascii_strcasecmp(owned.get(), "attachment") == 0;
}

gboolean decide_response(WindowState& state, WebKitPolicyDecision* decision) {
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response_decision));
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
    const bool download =
        !webkit_response_policy_decision_is_mime_type_supported(response_decision) ||
        is_attachment(response);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) {
        state.pending_actions.frame_answered(uri ? uri : "");
    } else {
        state.response_judged = true;
        load_answered(state);
        const bool gesture = take_gesture(state, uri);
        if (!navigation_allowed(state, uri, gesture)) {
            webkit_policy_decision_ignore(decision);
            if (!state.shows_page) show_no_page(state, uri ? uri : "", NoPage::LeftWorkspace);
            return TRUE;
        }
        // Without a page of its own the window would stay blank; a restarting server's page is
        // never the workspace.
        const unsigned status = webkit_uri_response_get_status_code(response);
        if (const auto why = response_without_page(status, download, state.shows_page)) {
            webkit_policy_decision_ignore(decision);
            show_no_page(state, uri ? uri : "", *why, status);
            return TRUE;
        }
        report_start(state, uri);
    }
    if (download) {
        webkit_policy_decision_download(decision);
    } else {
        webkit_policy_decision_use(decision);
    }
    return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            return decide_navigation(state, decision);
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            return decide_new_window(state, decision);
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            return decide_response(state, decision);
        default:
            return FALSE;
    }
}

// A main-frame load that failed before any response (unreachable host, refused connection) was
// never judged; judge it now so that a refused address does not end on an error page unless the
// window has no page to keep. An allowed one that failed shows the window's own error page, which
// tries again by itself.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* failing_uri, GError* error,
                        gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    state.load_failed = true;
    load_answered(state);
    if (state.response_judged) return show_load_error(state, failing_uri, error) ? TRUE : FALSE;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        return FALSE;
    }
    if (navigation_stage(failing_uri ? failing_uri : "") != NavigationStage::AtResponse) {
        return show_load_error(state, failing_uri, error) ? TRUE : FALSE;
    }
    state.response_judged = true;
    if (!navigation_allowed(state, failing_uri, take_gesture(state, failing_uri))) {
        if (!state.shows_page) {
            show_no_page(state, failing_uri ? failing_uri : "", NoPage::LeftWorkspace);
        }
        return TRUE;
    }
    return show_load_error(state, failing_uri, error) ? TRUE : FALSE;
}

void add_page_scripts(WebKitUserContentManager* manager, const std::vector<PageScript>& scripts) {
    for (const auto& script : scripts) {
        WebKitUserScript* user_script =
            webkit_user_script_new(script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, user_script);
        webkit_user_script_unref(user_script);
    }
}

}  // namespace

WebKitWebView* make_web_view(GtkBackend&, WindowState& state, const WindowOptions& options,
                             const std::vector<PageScript>& scripts) {
    auto manager = adopt_object(webkit_user_content_manager_new());
    // The transport first, so that it listens before any page script can call.
    connect_page_messages(state, manager.get());
    add_page_scripts(manager.get(), scripts);

    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager.get(), nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    if (options.user_agent) webkit_settings_set_user_agent(settings, options.user_agent->c_str());
    // A page restored from the back-forward cache would keep listeners that its commit dropped.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    if (options.transparent) {
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }

    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &state);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), &state);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &state);
    connect_web_process_recovery(view, state);
    return view;
}

}  // namespace shell::gtk
