// Downloads: a safe proposed destination, the program's yes or no, and the completion report.
#include <glib/gstdio.h>

#include <filesystem>

#include "download_name.hpp"
#include "gtk_backend.hpp"
#include "webkit_compat.hpp"

namespace shell::gtk {

namespace {

// One record per download, attached to the WebKitDownload object and deleted along with it. The
// three signal handlers share it.
struct DownloadRecord {
    GtkBackend* backend = nullptr;
    WindowId window = 0;  // 0: not started by one of our web views
    std::string url;
    std::string destination;
    bool refused = false;
    bool failed = false;
};

// Uses the user's configured download directory, or ~/Downloads when none is set, and asks for it
// to be created. The result of g_mkdir_with_parents is not checked.
std::filesystem::path download_folder() {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    std::filesystem::path dir = special ? std::filesystem::path(special)
                                        : std::filesystem::path(g_get_home_dir()) / "Downloads";
    g_mkdir_with_parents(dir.c_str(), 0755);
    return dir;
}

// symlink_status makes a link count as taken even when its target is missing. Errors are reported
// through ec instead of an exception.
bool path_exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

// The handler receives the event by reference and may change the destination; whatever it leaves
// is used. A false answer cancels the download and marks it refused. Overwriting is turned off for
// the chosen path.
gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
    auto& record = *static_cast<DownloadRecord*>(data);
    const auto proposed = unique_destination(
        download_folder(), sanitize_file_name(suggested ? suggested : ""), path_exists);

    DownloadEvent event;
    event.kind = DownloadEvent::Kind::Requested;
    event.url = record.url;
    event.destination = proposed.string();
    // find returns null when no window started the download (id 0) or when that window no longer
    // exists; either way the proposed path is kept.
    WindowState* state = record.backend->find(record.window);
    if (state && state->callbacks.download && !state->callbacks.download(event)) {
        record.refused = true;
        webkit_download_cancel(download);
        return TRUE;
    }
    record.destination = event.destination;
    webkit_download_set_allow_overwrite(download, FALSE);
    compat::set_download_destination(download, record.destination);
    return TRUE;
}

void on_failed(WebKitDownload*, GError*, gpointer data) {
    static_cast<DownloadRecord*>(data)->failed = true;
}

// WebKit signals "finished" after "failed" as well, so completion is reported here only.
void on_finished(WebKitDownload* download, gpointer data) {
    auto& record = *static_cast<DownloadRecord*>(data);
    // Refused downloads were already answered with a cancellation, so they produce no Finished
    // event.
    if (record.refused) return;
    WindowState* state = record.backend->find(record.window);
    if (!state || !state->callbacks.download) return;
    DownloadEvent event;
    event.kind = DownloadEvent::Kind::Finished;
    event.url = record.url;
    event.success = !record.failed;
    // A failed download reports an empty destination and success false.
    event.destination = record.failed ? std::string() : compat::download_destination_path(download);
    state->callbacks.download(event);
}

// The window is resolved from the web view at start time. A missing URI is stored as an empty
// string.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* backend = static_cast<GtkBackend*>(data);
    auto* record = new DownloadRecord;
    record->backend = backend;
    if (WebKitWebView* view = webkit_download_get_web_view(download)) {
        if (WindowState* state = backend->find_by_view(view)) record->window = state->id;
    }
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    record->url = uri ? uri : "";
    g_object_set_data_full(G_OBJECT(download), "kestro-download", record,
                           [](gpointer p) { delete static_cast<DownloadRecord*>(p); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), record);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), record);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), record);
}

}  // namespace

// The backend is passed as raw user data, so it must outlive every download from the default web
// context.
void connect_downloads(GtkBackend& backend) {
    g_signal_connect(webkit_web_context_get_default(), "download-started",
                     G_CALLBACK(on_download_started), &backend);
}

}  // namespace shell::gtk
