// Modal message dialogs. They run asynchronously on the loop: the loop keeps serving the windows
// while a dialog is open, and the answer arrives through the "response" signal.
#include <memory>

#include "gtk_backend.hpp"

namespace shell::gtk {

namespace {

// Owned by the response handler's closure, so it lives exactly as long as the dialog does.
struct PendingDialog {
    std::function<void(bool ok)> done;
    bool answered = false;
};

GtkMessageType message_type(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning:
            return GTK_MESSAGE_WARNING;
        case MessageKind::Error:
            return GTK_MESSAGE_ERROR;
        case MessageKind::Info:
            break;
    }
    return GTK_MESSAGE_INFO;
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingDialog*>(data);
    if (!pending->answered) {
        pending->answered = true;
        pending->done(response == GTK_RESPONSE_OK);
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// A dialog destroyed without an answer (the loop shutting down) still releases its asker.
void release_pending(gpointer data, GClosure*) {
    std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
    if (!pending->answered) {
        pending->answered = true;
        pending->done(false);
    }
}

// A hidden window makes a poor parent: the dialog would be placed over nothing visible.
GtkWindow* visible_parent(GtkBackend& backend) {
    if (WindowState* active = backend.active_window()) {
        if (gtk_widget_get_visible(GTK_WIDGET(active->window))) return active->window;
    }
    return nullptr;
}

}  // namespace

void GtkBackend::show_dialog(const std::string& title, const std::string& text, MessageKind kind,
                             MessageButtons buttons, std::function<void(bool ok)> done) {
    GtkWidget* dialog =
        gtk_message_dialog_new(visible_parent(*this), GTK_DIALOG_MODAL, message_type(kind),
                               GTK_BUTTONS_NONE, "%s", title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
    if (buttons == MessageButtons::OkCancel) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), "Cancel", GTK_RESPONSE_CANCEL);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

    auto* pending = new PendingDialog{std::move(done)};
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), pending, release_pending,
                          GConnectFlags{});
    gtk_widget_show_all(dialog);
    if (GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK)) {
        gtk_widget_grab_focus(ok);
    }
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace shell::gtk
