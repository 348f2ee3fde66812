// Handing a URL to the desktop's default application for it.
#include "gtk_backend.hpp"

namespace shell::gtk {

Status GtkBackend::open_external(const std::string& url) {
    GError* raw = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw)) return {};
    GErrorPtr error(raw);
    return make_error(error ? error->message : "cannot open " + url);
}

}  // namespace shell::gtk
