#pragma once
// How a shell shortcut becomes an X key grab: the key's keysym, the modifier mask, and which key
// events belong to a grab. No Xlib here, so that it is testable without a display.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/global_shortcut.hpp"

namespace shell::gtk {

// The keysym that the key with this physical code name ("KeyK", "Digit1", "F5", "Space", ...)
// produces on a US layout without modifiers; none for names we do not know.
std::optional<std::uint32_t> keysym_for_code(std::string_view code);

// The X modifier mask for the shell's Modifier bits (Alt is Mod1, Super is Mod4).
std::uint32_t x_modifier_mask(std::uint32_t modifiers);

// Caps Lock and Num Lock change the event's state but not what the user meant, so every grab is
// made once per combination of the two.
std::array<std::uint32_t, 4> lock_variants(std::uint32_t mask);

// Whether a key event with this keycode and state is the grab of `keycode` with `mask`.
bool key_event_matches(std::uint32_t grab_keycode, std::uint32_t grab_mask,
                       std::uint32_t event_keycode, std::uint32_t event_state);

struct GrabbedKey {
    std::uint32_t keycode = 0;
    std::uint32_t mask = 0;
    bool held = false;  // its press was seen and its release not yet
};

struct KeyRoute {
    std::size_t grab = 0;
    // X's auto-repeat of a held key: taken for the grab, but no new press or release of it.
    bool repeat = false;
};

// The grab that a key event belongs to, if any, with its `held` flag brought up to date. A press
// needs the exact combination; a release needs only the key of a held grab, because people (and
// xdotool) often let go of the modifiers first. While a key is held, its further presses are
// repeats, and so is a release that X made for the repeat (`repeat_release`: the next press of the
// key is queued already, with the same time).
std::optional<KeyRoute> route_key_event(std::span<GrabbedKey> grabs, bool pressed,
                                        std::uint32_t keycode, std::uint32_t state,
                                        bool repeat_release = false);

// The shortcut as people write it, for example "Alt+Shift+K".
std::string shortcut_label(const Shortcut& shortcut);

}  // namespace shell::gtk
