/*
 * Answers focus questions for GTK windows on X11: the server time for activation requests, setting
 * the input focus directly, and whether the focus lies in a toplevel's window subtree. On any
 * other GDK backend each of them does nothing or returns a neutral value.
 */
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
    // The trap keeps an X error from this request, if there is one, from reaching GDK's handler,
    // and the result is not checked.
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), RevertToParent, time);
    gdk_x11_display_error_trap_pop_ignored(display);
}

bool x_focus_inside(GdkWindow* toplevel) {
    if (!GDK_IS_X11_WINDOW(toplevel)) return false;
    GdkDisplay* display = gdk_window_get_display(toplevel);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const Window top = GDK_WINDOW_XID(toplevel);
    Window focus = None;
    int revert = 0;
    bool inside = false;
    gdk_x11_display_error_trap_push(display);
    XGetInputFocus(xdisplay, &focus, &revert);
    // GDK may focus a child of the toplevel; PointerRoot and None name no window.
    while (focus != None && focus != PointerRoot) {
        if (focus == top) {
            inside = true;
            break;
        }
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        // Walks up the parents until it meets the toplevel, stopping at the root or when the query
        // fails.
        if (!XQueryTree(xdisplay, focus, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (focus == root) break;
        focus = parent;
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return inside;
}

}  // namespace shell::gtk
