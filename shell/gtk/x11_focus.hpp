#pragma once
// Kept apart: Xlib's macros (Status, None, Bool) clash with the shell's names.
#include <gdk/gdk.h>

namespace shell::gtk {

// Sets the X input focus directly, for desktops without a window manager to honour activation.
// The X server's current time, for focus requests that must not look stale.
guint32 x_server_time(GdkWindow* window);

void set_x_input_focus(GdkWindow* window, guint32 time);

// Whether the X input focus is on this toplevel or inside it. A keyboard grab (a global
// shortcut's, an open menu's) reaches the focused window as a focus-out, yet leaves this as is.
bool x_focus_inside(GdkWindow* toplevel);

}  // namespace shell::gtk
