/*
 * Turns shortcut descriptions into X key-grab parameters and sorts incoming key events into those
 * grabs. A physical code name becomes a keysym in one of two ways: letters, digits, numpad digits
 * and function keys are computed from a pattern, and other names are looked up in a table. The
 * shell's modifier bits become an X mask, and every mask is grabbed four times, once for each Caps
 * Lock and Num Lock combination. For incoming events, route_key_event uses key_event_matches for
 * presses and the grabs' held flags for releases and repeats. Those flags are the only state kept
 * between calls. shortcut_label turns the same shortcut back into text.
 */
#include "shortcut_keys.hpp"

#include <charconv>
#include <utility>

// Last: X.h defines macros (None, Success, ...) that must not reach the shell's headers.
#include <X11/X.h>
#include <X11/keysym.h>

namespace shell::gtk {

namespace {

struct NamedKey {
    std::string_view code;
    std::uint32_t keysym;
};

// This table is searched linearly, and only after the patterned names have failed. A code that is
// neither here nor matched by a pattern has no keysym.
constexpr NamedKey kNamedKeys[] = {
    {"Space", XK_space},
    {"Enter", XK_Return},
    {"Tab", XK_Tab},
    {"Escape", XK_Escape},
    {"Backspace", XK_BackSpace},
    {"Delete", XK_Delete},
    {"Insert", XK_Insert},
    {"Home", XK_Home},
    {"End", XK_End},
    {"PageUp", XK_Page_Up},
    {"PageDown", XK_Page_Down},
    {"ArrowUp", XK_Up},
    {"ArrowDown", XK_Down},
    {"ArrowLeft", XK_Left},
    {"ArrowRight", XK_Right},
    {"Minus", XK_minus},
    {"Equal", XK_equal},
    {"BracketLeft", XK_bracketleft},
    {"BracketRight", XK_bracketright},
    {"Backslash", XK_backslash},
    {"Semicolon", XK_semicolon},
    {"Quote", XK_apostrophe},
    {"Backquote", XK_grave},
    {"Comma", XK_comma},
    {"Period", XK_period},
    {"Slash", XK_slash},
    {"PrintScreen", XK_Print},
    {"ScrollLock", XK_Scroll_Lock},
    {"Pause", XK_Pause},
    {"ContextMenu", XK_Menu},
    {"NumpadAdd", XK_KP_Add},
    {"NumpadSubtract", XK_KP_Subtract},
    {"NumpadMultiply", XK_KP_Multiply},
    {"NumpadDivide", XK_KP_Divide},
    {"NumpadDecimal", XK_KP_Decimal},
    {"NumpadEnter", XK_KP_Enter},
};

// The number after `prefix` when `code` is exactly prefix + decimal digits.
std::optional<unsigned> numbered(std::string_view code, std::string_view prefix) {
    // An empty suffix is rejected here, before `first` is dereferenced below.
    if (!code.starts_with(prefix) || code.size() == prefix.size()) return std::nullopt;
    const char* first = code.data() + prefix.size();
    const char* last = code.data() + code.size();
    // Leading zeros are rejected so that each number has only one spelling: "F05" and "Digit01"
    // are unknown names, while "Digit0" is 0.
    if (*first == '0' && last - first > 1) return std::nullopt;
    unsigned n = 0;
    auto [end, error] = std::from_chars(first, last, n);
    // from_chars must consume the whole suffix. "F5a" stops at 'a' and is rejected, and a number
    // too large for unsigned comes back as an error.
    if (error != std::errc{} || end != last) return std::nullopt;
    return n;
}

}  // namespace

std::optional<std::uint32_t> keysym_for_code(std::string_view code) {
    // "KeyK" gives XK_a + 10, which is the lowercase k keysym, because a letter key without Shift
    // produces lowercase.
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        return XK_a + static_cast<std::uint32_t>(code[3] - 'A');
    }
    // "Digit7" gives XK_0 + 7. "Digit10" parses, but the bound of 9 rejects it.
    if (auto n = numbered(code, "Digit"); n && *n <= 9) return XK_0 + *n;
    if (auto n = numbered(code, "Numpad"); n && *n <= 9) return XK_KP_0 + *n;
    // The keysyms of F1 to F35 are consecutive.
    if (auto n = numbered(code, "F"); n && *n >= 1 && *n <= 24) return XK_F1 + (*n - 1);
    for (const auto& key : kNamedKeys) {
        if (key.code == code) return key.keysym;
    }
    return std::nullopt;
}

// Each of the four shell modifiers maps to one X mask bit, and any other bits are ignored. For
// example, Control|Alt gives ControlMask|Mod1Mask.
std::uint32_t x_modifier_mask(std::uint32_t modifiers) {
    constexpr std::pair<Modifier, std::uint32_t> kMasks[] = {
        {Modifier::Shift, ShiftMask},
        {Modifier::Control, ControlMask},
        {Modifier::Alt, Mod1Mask},
        {Modifier::Super, Mod4Mask},
    };
    std::uint32_t mask = 0;
    for (auto [modifier, x_mask] : kMasks) {
        if (modifiers & static_cast<std::uint32_t>(modifier)) mask |= x_mask;
    }
    return mask;
}

std::array<std::uint32_t, 4> lock_variants(std::uint32_t mask) {
    // X matches a grab's state exactly, so each mask is grabbed with all four lock combinations.
    // key_event_matches strips the same two locks, so any of the four variants matches the one
    // grab.
    return {mask, mask | LockMask, mask | Mod2Mask, mask | LockMask | Mod2Mask};
}

bool key_event_matches(std::uint32_t grab_keycode, std::uint32_t grab_mask,
                       std::uint32_t event_keycode, std::uint32_t event_state) {
    constexpr std::uint32_t kLocks = LockMask | Mod2Mask;
    // The state also carries pointer buttons; only the keyboard modifiers decide.
    constexpr std::uint32_t kModifiers =
        ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    // For a grab mask of ControlMask, the event state ControlMask|LockMask|Button1Mask matches.
    // The button bit falls outside kModifiers and Caps Lock is masked off, which leaves exactly
    // ControlMask.
    return event_keycode == grab_keycode && (event_state & kModifiers & ~kLocks) == grab_mask;
}

std::optional<KeyRoute> route_key_event(std::span<GrabbedKey> grabs, bool pressed,
                                        std::uint32_t keycode, std::uint32_t state,
                                        bool repeat_release) {
    // One key cannot go down twice: whatever the modifiers say now, it is the held grab's repeat.
    for (std::size_t i = 0; i < grabs.size(); ++i) {
        // This check runs before any matching. That way a repeat press whose modifiers have
        // changed still goes to the held grab and cannot start a press of another grab.
        if (grabs[i].held && grabs[i].keycode == keycode && (pressed || repeat_release)) {
            return KeyRoute{i, true};
        }
    }
    for (std::size_t i = 0; i < grabs.size(); ++i) {
        GrabbedKey& grab = grabs[i];
        // A release of a key that no grab holds matches nothing and ends in nullopt.
        const bool ours = pressed ? key_event_matches(grab.keycode, grab.mask, keycode, state)
                                  : grab.held && grab.keycode == keycode;
        if (!ours) continue;
        // A press sets held and a release clears it. When several grabs match, the first one in
        // the span wins.
        grab.held = pressed;
        return KeyRoute{i, false};
    }
    return std::nullopt;
}

// Modifiers always appear in the order Ctrl, Alt, Shift, Super, whatever their bit values are.
std::string shortcut_label(const Shortcut& shortcut) {
    constexpr std::pair<Modifier, std::string_view> kNames[] = {
        {Modifier::Control, "Ctrl"},
        {Modifier::Alt, "Alt"},
        {Modifier::Shift, "Shift"},
        {Modifier::Super, "Super"},
    };
    std::string label;
    for (auto [modifier, name] : kNames) {
        if (shortcut.modifiers & static_cast<std::uint32_t>(modifier)) {
            label += name;
            label += '+';
        }
    }
    std::string_view key = shortcut.code;
    // Only the one-character forms lose their prefix: "KeyK" becomes "K" and "Digit1" becomes "1".
    // Names such as "F5", "Numpad1" or "ArrowUp" stay whole.
    for (std::string_view prefix : {"Key", "Digit"}) {
        if (key.starts_with(prefix) && key.size() == prefix.size() + 1)
            key.remove_prefix(prefix.size());
    }
    label += key;
    return label;
}

}  // namespace shell::gtk
