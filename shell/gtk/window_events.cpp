// Window events from GTK signals, in physical pixels.
#include <cmath>

#include "gtk_backend.hpp"
#include "x11_focus.hpp"

namespace shell::gtk {

namespace {

void emit(WindowState& state, ShellWindowEvent& event) {
    if (state.callbacks.window_event) state.callbacks.window_event(event);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    if (state.closing) return FALSE;
    return close_prevented(state) ? TRUE : FALSE;
}

gboolean on_focus(GtkWidget* widget, GdkEventFocus* focus, gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    const bool focused = focus->in != 0;
    if (!focused) {
        // The focus leaves with a window that the program hides: no focus loss of its own.
        if (!gtk_widget_get_visible(widget)) {
            state.reported_focus = false;
            return FALSE;
        }
        // GTK reports a keyboard grab, ours or another client's, as a focus change in both
        // directions; the window keeps the X input focus all the while, so nothing changed.
        GdkWindow* gdk = gtk_widget_get_window(widget);
        if (gdk && gtk_widget_get_mapped(widget) && x_focus_inside(gdk)) return FALSE;
    }
    if (state.reported_focus == focused) return FALSE;
    state.reported_focus = focused;
    ShellWindowEvent event;
    event.kind = ShellWindowEvent::Kind::Focused;
    event.focused = focused;
    emit(state, event);
    return FALSE;
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* configure, gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    const double scale = gtk_widget_get_scale_factor(widget);
    // Report the frame's corner, as set_position and outer_size use it.
    int x = configure->x, y = configure->y;
    if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk, &frame);
        x = frame.x;
        y = frame.y;
    }
    const PhysicalPosition position{static_cast<std::int32_t>(std::lround(x * scale)),
                                    static_cast<std::int32_t>(std::lround(y * scale))};
    const PhysicalSize size{static_cast<std::uint32_t>(std::lround(configure->width * scale)),
                            static_cast<std::uint32_t>(std::lround(configure->height * scale))};
    if (!state.last_position || state.last_position->x != position.x ||
        state.last_position->y != position.y) {
        state.last_position = position;
        ShellWindowEvent event;
        event.kind = ShellWindowEvent::Kind::Moved;
        event.position = position;
        emit(state, event);
    }
    if (!state.last_size || state.last_size->width != size.width ||
        state.last_size->height != size.height) {
        state.last_size = size;
        ShellWindowEvent event;
        event.kind = ShellWindowEvent::Kind::Resized;
        event.size = size;
        emit(state, event);
    }
    return FALSE;
}

void on_scale(GObject*, GParamSpec*, gpointer data) {
    ShellWindowEvent event;
    event.kind = ShellWindowEvent::Kind::ScaleFactorChanged;
    emit(*static_cast<WindowState*>(data), event);
}

void on_destroy(GtkWidget*, gpointer data) {
    auto& state = *static_cast<WindowState*>(data);
    ShellWindowEvent event;
    event.kind = ShellWindowEvent::Kind::Destroyed;
    emit(state, event);
    stop_load_retry(state);
    // The web view is torn down after this handler and may still signal (a cancelled load).
    g_signal_handlers_disconnect_by_data(state.view, &state);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(state.view),
                                         &state);
    g_signal_handlers_disconnect_by_data(state.window, &state);
    state.backend->forget(state.id);  // frees `state`
}

}  // namespace

bool close_prevented(WindowState& state) {
    bool prevented = false;
    ShellWindowEvent event;
    event.kind = ShellWindowEvent::Kind::CloseRequested;
    event.close_prevented = &prevented;
    emit(state, event);
    return prevented;
}

void connect_window_events(GtkBackend&, WindowState& state) {
    GtkWidget* widget = GTK_WIDGET(state.window);
    g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), &state);
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus), &state);
    g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus), &state);
    g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), &state);
    g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(on_scale), &state);
    g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), &state);
}

}  // namespace shell::gtk
