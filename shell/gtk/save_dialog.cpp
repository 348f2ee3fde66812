// The save-file chooser. Like the message dialogs it runs asynchronously on the loop and answers
// through its "response" signal.
#include <memory>

#include "gtk_backend.hpp"

namespace shell::gtk {

namespace {

using SaveDone = std::function<void(Result<std::optional<std::string>>)>;

// Owned by the response handler's closure: it lives exactly as long as the dialog.
struct PendingSave {
    // The caller's callback. It is reached only through answer, so it runs at most once.
    SaveDone done;
    bool answered = false;

    // Two paths call this: the response handler, and the connection's release when the dialog goes
    // away. The flag lets only the first one reach `done`, so a dialog that already answered does
    // not also report an empty choice when it is released.
    void answer(Result<std::optional<std::string>> chosen) {
        if (answered) return;
        answered = true;
        done(std::move(chosen));
    }
};

// Any response other than accept answers with an empty optional, including cancel and closing the
// window. So does an accept for which the chooser returns no filename.
void on_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingSave*>(data);
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (auto name = adopt_string(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)))) {
            chosen = std::string(name.get());
        }
    }
    pending->answer(std::move(chosen));
    // The dialog is destroyed only after answering, so `done` runs while it still exists. When the
    // dialog goes away, its handler is disconnected and release_pending frees the PendingSave.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// This is the destroy notify of the signal connection and deletes the PendingSave. If no response
// ever arrived, it answers here with an empty optional, so the caller still hears back.
void release_pending(gpointer data, GClosure*) {
    std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(data));
    pending->answer(std::optional<std::string>{});
}

// A proposed path opens its folder with the name filled in; a bare name is only filled in.
void propose(GtkFileChooser* chooser, const std::string& path) {
    // An existing directory becomes the current folder, with no name filled in.
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    auto folder = adopt_string(g_path_get_dirname(path.c_str()));
    auto name = adopt_string(g_path_get_basename(path.c_str()));
    // "/tmp/a.txt" sets the folder "/tmp" and the name "a.txt". A relative "sub/a.txt" has the
    // dirname "sub", which is not used, so only "a.txt" is filled in.
    if (g_path_is_absolute(path.c_str())) {
        gtk_file_chooser_set_current_folder(chooser, folder.get());
    }
    gtk_file_chooser_set_current_name(chooser, name.get());
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const auto& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& ext : f.extensions) {
            // The extension "png" becomes the pattern "*.png", while a bare "*" stays a match-all
            // pattern.
            const std::string pattern = ext == "*" ? "*" : "*." + ext;
            gtk_file_filter_add_pattern(filter, pattern.c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
}

}  // namespace

// The active window is the parent only while it is visible; otherwise the dialog has no parent.
// The dialog is modal and kept above other windows.
void GtkBackend::show_save_dialog(const SaveDialogOptions& options, SaveDone done) {
    WindowState* active = active_window();
    GtkWindow* parent =
        active && gtk_widget_get_visible(GTK_WIDGET(active->window)) ? active->window : nullptr;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        options.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
        "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (options.default_path && !options.default_path->empty()) {
        propose(chooser, *options.default_path);
    }
    add_filters(chooser, options.filters);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

    // Ownership passes to the signal connection, which frees the PendingSave through
    // release_pending.
    auto* pending = new PendingSave{std::move(done)};
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), pending, release_pending,
                          GConnectFlags{});
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace shell::gtk
