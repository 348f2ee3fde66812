#pragma once
// Why a top-level load left the window without a page, in words for the error page and the
// terminal.
#include <optional>
#include <string>
#include <string_view>

namespace shell::gtk {

// A load that ended without a page of its own. WebKit reports these as no failure at all (or as
// one the program caused), and leaves the window as it was: fine over a page, black without one.
enum class NoPage {
    NoContent,          // 204 or 205: nothing to show
    Download,           // a file, not a page
    LeftWorkspace,      // refused by the navigation policy, usually at a redirect
    NoAnswer,           // no response within the answer limit
    ServerUnavailable,  // 502, 503 or 504: a workspace that is restarting
};

// What an allowed main-frame response with HTTP `status` gives when it is not shown: a server
// that is restarting always, a response that is no page only while the window has none to keep.
std::optional<NoPage> response_without_page(unsigned status, bool download, bool shows_page);

// The reason shown and printed; `detail` is the status of a server that is unavailable, the
// seconds waited for one that gives no answer, and unused otherwise.
std::string no_page_reason(NoPage why, unsigned detail = 0);

// The reason for a load that failed with WebKit's `message`. A load of something else than a web
// address cannot be tried again as it is; the reason says so.
std::string failed_load_reason(std::string_view address, std::string_view message);

// The line on standard error when a window shows its error page, always one line.
std::string load_failure_line(std::string_view label, std::string_view address,
                              std::string_view reason);

}  // namespace shell::gtk
