// Showing a file in the desktop's file manager.
#include <string>

#include "gtk_backend.hpp"

namespace shell::gtk {

namespace {

// A file manager that answers does so at once; one that is missing must not hold up the loop.
constexpr int kShowItemsTimeoutMs = 2000;

Status show_items(const std::string& uri) {
    GError* raw = nullptr;
    GObjectPtr<GDBusConnection> bus =
        adopt_object(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    if (!bus) {
        GErrorPtr error(raw);
        return make_error(error ? error->message : "no session bus");
    }
    const char* uris[] = {uri.c_str(), nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &raw);
    if (!reply) {
        GErrorPtr error(raw);
        return make_error(error ? error->message : "ShowItems failed");
    }
    g_variant_unref(reply);
    return {};
}

}  // namespace

Status GtkBackend::reveal_in_file_manager(const std::string& path) {
    GObjectPtr<GFile> file = adopt_object(g_file_new_for_path(path.c_str()));
    auto uri = adopt_string(g_file_get_uri(file.get()));
    if (show_items(uri.get())) return {};
    // Without a file manager service the folder itself is the best the system can show.
    GObjectPtr<GFile> parent = adopt_object(g_file_get_parent(file.get()));
    auto folder = adopt_string(g_file_get_uri(parent ? parent.get() : file.get()));
    return open_external(folder.get());
}

}  // namespace shell::gtk
