#include "x11_focus.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace shell::gtk {

guint32 x_server_time(GdkWindow* window) {
    return GDK_IS_X11_WINDOW(window) ? gdk_x11_get_server_time(window) : GDK_CURRENT_TIME;
}

void set_x_input_focus(GdkWindow* window, guint32 time) {
    if (!GDK_IS_X11_WINDOW(window)) return;
    GdkDisplay* display = gdk_window_get_display(window);
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), RevertToParent, time);
    gdk_x11_display_error_trap_pop_ignored(display);
}

}  // namespace shell::gtk
