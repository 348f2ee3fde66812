#pragma once
// The few WebKitGTK calls whose form depends on the library version.
#include <webkit2/webkit2.h>

#if !WEBKIT_CHECK_VERSION(2, 40, 0)
#error "WebKitGTK 2.40 or newer is required (script message replies, evaluate_javascript)"
#endif

namespace shell::gtk::compat {

// Fire-and-forget script in the page's main world.
inline void evaluate_script(WebKitWebView* view, const char* script) {
    webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

}  // namespace shell::gtk::compat

#include <string>

#include "glib_ptr.hpp"

namespace shell::gtk::compat {

// The 4.x API takes and returns file URIs for download destinations (6.0 uses plain paths).
inline void set_download_destination(WebKitDownload* download, const std::string& path) {
    auto uri = adopt_string(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    webkit_download_set_destination(download, uri ? uri.get() : path.c_str());
}

inline std::string download_destination_path(WebKitDownload* download) {
    const char* dest = webkit_download_get_destination(download);
    if (!dest) return {};
    if (g_str_has_prefix(dest, "file:")) {
        auto path = adopt_string(g_filename_from_uri(dest, nullptr, nullptr));
        if (path) return path.get();
    }
    return dest;
}

}  // namespace shell::gtk::compat
