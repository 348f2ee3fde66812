/*
 * Wraps the Xlib calls behind global key shortcuts on X11: finding the root window, mapping
 * keysyms to keycodes, grabbing a keycode under a set of modifier masks, and reading key events
 * out of GDK's raw X events. With detectable auto-repeat the server sends no release between
 * repeats. Without it, x_key_event marks a release that is followed by a press of the same key at
 * the same time as part of a repeat.
 */
#include "x11_keys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace shell::gtk {

namespace {

Display* x_display(GdkWindow* window) {
    return GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
}

}  // namespace

GdkWindow* x_root_window() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return gdk_screen_get_root_window(gdk_display_get_default_screen(display));
}

std::uint32_t x_keycode_for(GdkWindow* root, std::uint32_t keysym) {
    return XKeysymToKeycode(x_display(root), keysym);
}

bool x_grab_key(GdkWindow* root, std::uint32_t keycode, std::span<const std::uint32_t> masks) {
    GdkDisplay* display = gdk_window_get_display(root);
    const Window window = GDK_WINDOW_XID(root);
    // A combination held by another client fails asynchronously with BadAccess; the trap syncs
    // with the server and reports it here.
    gdk_x11_display_error_trap_push(display);
    for (std::uint32_t mask : masks) {
        XGrabKey(x_display(root), static_cast<int>(keycode), mask, window, False, GrabModeAsync,
                 GrabModeAsync);
    }
    if (gdk_x11_display_error_trap_pop(display) == Success) return true;
    // Ungrabs every mask, since some grabs may have succeeded before the failure was reported; an
    // ungrab of a grab that was never made only raises an error, which this trap ignores.
    x_ungrab_key(root, keycode, masks);
    return false;
}

void x_ungrab_key(GdkWindow* root, std::uint32_t keycode, std::span<const std::uint32_t> masks) {
    GdkDisplay* display = gdk_window_get_display(root);
    gdk_x11_display_error_trap_push(display);
    for (std::uint32_t mask : masks) {
        XUngrabKey(x_display(root), static_cast<int>(keycode), mask, GDK_WINDOW_XID(root));
    }
    gdk_x11_display_error_trap_pop_ignored(display);
}

bool x_detect_auto_repeat(GdkWindow* root) {
    Bool supported = False;
    XkbSetDetectableAutoRepeat(x_display(root), True, &supported);
    return supported;
}

namespace {

bool release_of_repeat(const XKeyEvent& release) {
    Display* display = release.display;
    // QueuedAfterReading first reads what is pending on the connection. A repeat press that has
    // not yet arrived therefore leaves this release counted as a real one.
    if (XEventsQueued(display, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(display, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode &&
           next.xkey.time == release.time;
}

}  // namespace

std::optional<XKeyEventFields> x_key_event(const GdkXEvent* xevent) {
    const auto* event = reinterpret_cast<const XEvent*>(xevent);
    if (event->type != KeyPress && event->type != KeyRelease) return std::nullopt;
    const bool pressed = event->type == KeyPress;
    return XKeyEventFields{pressed, event->xkey.keycode, event->xkey.state,
                           !pressed && release_of_repeat(event->xkey)};
}

}  // namespace shell::gtk
