// Window controls that pages use: maximise, minimise and moving the window by its drag region.
#include "gtk_backend.hpp"
#include "x11_focus.hpp"

namespace shell::gtk {

Result<bool> GtkBackend::is_maximized(WindowId id) {
    auto state = lookup(id);
    if (!state) return state.error();
    return static_cast<bool>(gtk_window_is_maximized((*state)->window));
}

Result<bool> GtkBackend::is_resizable(WindowId id) {
    auto state = lookup(id);
    if (!state) return state.error();
    return static_cast<bool>(gtk_window_get_resizable((*state)->window));
}

Status GtkBackend::set_maximized(WindowId id, bool maximized) {
    auto state = lookup(id);
    if (!state) return state.error();
    if (maximized) {
        gtk_window_maximize((*state)->window);
    } else {
        gtk_window_unmaximize((*state)->window);
    }
    return {};
}

Status GtkBackend::minimize(WindowId id) {
    auto state = lookup(id);
    if (!state) return state.error();
    gtk_window_iconify((*state)->window);
    return {};
}

Status GtkBackend::start_dragging(WindowId id) {
    auto state = lookup(id);
    if (!state) return state.error();
    GtkWidget* widget = GTK_WIDGET((*state)->window);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (!gdk || !gtk_widget_get_mapped(widget)) return make_error("the window is not shown");
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return make_error("no pointer device");
    // The page's mousedown arrives after GTK has handled the press: the drag starts from where the
    // pointer is now, with the primary button that is still down.
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    const guint32 time = gtk_get_current_event_time();
    gtk_window_begin_move_drag((*state)->window, 1, x, y,
                               time != GDK_CURRENT_TIME ? time : x_server_time(gdk));
    return {};
}

}  // namespace shell::gtk
