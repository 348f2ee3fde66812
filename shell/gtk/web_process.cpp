// A window whose web process ended loads its page again instead of staying blank.
#include <string>

#include "crash_recovery.hpp"
#include "gtk_backend.hpp"
#include "shell/os.hpp"

namespace shell::gtk {

namespace {

// Unknown termination reasons fall through to "ended".
const char* describe(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "was terminated";
    }
    return "ended";
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    // A window that is closing is left alone.
    if (state.closing) return;
    const std::string what = "The web page of window \"" + state.label + "\" " + describe(reason);
    // may_reload_after_crash records this end time in web_process_ends and refuses once too many
    // ends fall within kCrashSpanMicros. The message then gives that count and the span in whole
    // seconds.
    if (!may_reload_after_crash(state.web_process_ends, g_get_monotonic_time())) {
        print_error_line(what + " " + std::to_string(state.web_process_ends.size()) + " times in " +
                         std::to_string(kCrashSpanMicros / 1'000'000) + " s; not loading it again");
        return;
    }
    // The view's own URI may already name the navigation that ended the process.
    const std::string target = page_to_restore(state.committed_uri, state.first_uri);
    // With neither a committed nor a first URI, there is no page to load again.
    if (target.empty()) {
        print_error_line(what + "; nothing to load again");
        return;
    }
    print_error_line(what + "; loading " + target + " again");
    load_page(state, target);
}

}  // namespace

// The state's address is the handler data, so it must outlive the view.
void connect_web_process_recovery(WebKitWebView* view, WindowState& state) {
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &state);
}

}  // namespace shell::gtk
