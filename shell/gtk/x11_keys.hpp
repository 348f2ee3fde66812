#pragma once
// Kept apart: Xlib's macros (Status, None, Bool) clash with the shell's names.
#include <gdk/gdk.h>

#include <cstdint>
#include <optional>
#include <span>

namespace shell::gtk {

// The default display's root window; null when the display is not an X11 one.
GdkWindow* x_root_window();

// The keycode of the key that gives `keysym` on the current keyboard; 0 when none does.
std::uint32_t x_keycode_for(GdkWindow* root, std::uint32_t keysym);

// Grabs the key on the root window under every mask; false when the server refused any of them
// (another client holds the combination), and then none of them is kept.
bool x_grab_key(GdkWindow* root, std::uint32_t keycode, std::span<const std::uint32_t> masks);
void x_ungrab_key(GdkWindow* root, std::uint32_t keycode, std::span<const std::uint32_t> masks);

// Asks the server to repeat a held key as presses alone, without a release before each; false
// when it cannot (no XKB), and then repeats come as release and press pairs.
bool x_detect_auto_repeat(GdkWindow* root);

struct XKeyEventFields {
    bool pressed = false;
    std::uint32_t keycode = 0;
    std::uint32_t state = 0;
    // A release that only stands for auto-repeat: the press of the same key, with the same time,
    // is queued right behind it.
    bool repeat_release = false;
};

// The fields of a raw KeyPress or KeyRelease; none for any other event.
std::optional<XKeyEventFields> x_key_event(const GdkXEvent* xevent);

}  // namespace shell::gtk
