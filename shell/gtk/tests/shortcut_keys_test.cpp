/*
 * Checks the shell's keyboard-shortcut helpers against X11 constants. keysym_for_code turns key
 * code names into keysyms, and x_modifier_mask turns the shell's modifier bits into X masks.
 * lock_variants lists the masks a grab needs under Caps Lock and Num Lock, and key_event_matches
 * compares events with a grab. route_key_event turns a run of presses and releases into one press
 * and one release per grab, and shortcut_label writes a readable name. The routing test plays its
 * steps in order, because each answer depends on the ones before.
 */
#include "shortcut_keys.hpp"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

namespace shell::gtk {
namespace {

// The shell's Modifier values are turned into raw bits so that cases can OR them together and pass
// them where a uint32 is expected.
constexpr std::uint32_t kShift = static_cast<std::uint32_t>(Modifier::Shift);
constexpr std::uint32_t kControl = static_cast<std::uint32_t>(Modifier::Control);
constexpr std::uint32_t kAlt = static_cast<std::uint32_t>(Modifier::Alt);
constexpr std::uint32_t kSuper = static_cast<std::uint32_t>(Modifier::Super);

// Letters map to their lower-case keysyms, which is the unshifted key on a US layout.
TEST(ShortcutKeys, CodeNamesGiveTheUnshiftedUsKeysym) {
    const struct {
        const char* code;
        std::uint32_t keysym;
    } cases[] = {
        {"KeyA", XK_a},
        {"KeyK", XK_k},
        {"KeyZ", XK_z},
        {"Digit0", XK_0},
        {"Digit9", XK_9},
        {"Numpad0", XK_KP_0},
        {"Numpad9", XK_KP_9},
        {"F1", XK_F1},
        {"F12", XK_F12},
        {"F24", XK_F24},
        {"Space", XK_space},
        {"Enter", XK_Return},
        {"PageUp", XK_Page_Up},
        {"ArrowLeft", XK_Left},
        {"Quote", XK_apostrophe},
        {"Backquote", XK_grave},
        {"NumpadEnter", XK_KP_Enter},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keysym_for_code(c.code), std::optional<std::uint32_t>(c.keysym)) << c.code;
    }
}

// Names are case-sensitive and exact: a lower-case letter, two letters, leading zeros, digits
// above 9 and F-keys outside 1 to 24 all fail. Modifier keys on their own are not shortcut keys
// either.
TEST(ShortcutKeys, UnknownOrMalformedCodeNamesGiveNothing) {
    for (const char* code :
         {"", "Key", "Keyk", "KeyAA", "K", "k", "Digit", "Digit10", "Digit01", "Digit-1",
          "Numpad10", "F0", "F25", "F01", "F1x", "space", "SPACE", "ShiftLeft", "AltLeft"}) {
        EXPECT_EQ(keysym_for_code(code), std::nullopt) << '"' << code << '"';
    }
}

// Alt maps to Mod1 and Super to Mod4, which is the usual X assignment.
TEST(ShortcutKeys, ModifierBitsMapToTheirOwnXMasks) {
    EXPECT_EQ(x_modifier_mask(0), 0u);
    EXPECT_EQ(x_modifier_mask(kShift), std::uint32_t{ShiftMask});
    EXPECT_EQ(x_modifier_mask(kControl), std::uint32_t{ControlMask});
    EXPECT_EQ(x_modifier_mask(kAlt), std::uint32_t{Mod1Mask});
    EXPECT_EQ(x_modifier_mask(kSuper), std::uint32_t{Mod4Mask});
    EXPECT_EQ(x_modifier_mask(kAlt | kShift), std::uint32_t{Mod1Mask | ShiftMask});
    // Bits the shell does not define add nothing.
    EXPECT_EQ(x_modifier_mask(kControl | 0x100u), std::uint32_t{ControlMask});
}

// The expected order is plain, Caps Lock (LockMask), Num Lock (Mod2Mask), then both. A grab made
// for all four fires whatever lock state is on, since an X grab matches its modifier set exactly.
TEST(ShortcutKeys, LockVariantsCoverCapsAndNumLock) {
    const std::uint32_t mask = Mod1Mask | ShiftMask;
    const auto variants = lock_variants(mask);
    const std::array<std::uint32_t, 4> expected = {mask, mask | LockMask, mask | Mod2Mask,
                                                   mask | LockMask | Mod2Mask};
    EXPECT_EQ(variants, expected);
}

// The expected matches ignore Lock, Mod2 and pointer-button bits. Any other extra modifier, such
// as Control or Mod5, or a missing one fails.
TEST(ShortcutKeys, KeyEventsMatchTheirGrabRegardlessOfLocksAndButtons) {
    constexpr std::uint32_t kKeycode = 45;
    constexpr std::uint32_t kMask = Mod1Mask | ShiftMask;
    const struct {
        std::uint32_t keycode;
        std::uint32_t state;
        bool matches;
    } cases[] = {
        {kKeycode, kMask, true},
        {kKeycode, kMask | LockMask, true},
        {kKeycode, kMask | Mod2Mask | LockMask, true},
        {kKeycode, kMask | Button1Mask, true},
        {kKeycode + 1, kMask, false},
        {kKeycode, Mod1Mask, false},
        {kKeycode, kMask | ControlMask, false},
        {kKeycode, kMask | Mod5Mask, false},
        {kKeycode, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(key_event_matches(kKeycode, kMask, c.keycode, c.state), c.matches)
            << "keycode " << c.keycode << " state " << c.state;
    }
}

// grabs is passed mutable and the expected route of each step depends on earlier steps, so
// route_key_event keeps which grab is held in it. The steps must run in this order.
TEST(ShortcutKeys, OnePhysicalPressIsOnePressAndOneReleaseOfItsGrab) {
    constexpr std::uint32_t kK = 45, kOne = 10;
    constexpr std::uint32_t kAltShift = Mod1Mask | ShiftMask;
    std::vector<GrabbedKey> grabs = {{kK, kAltShift}, {kK, ControlMask}, {kOne, ControlMask}};
    constexpr std::optional<KeyRoute> kNone;
    // A route names the index of the grab in grabs plus whether the event is a repeat. Only the
    // first press of a hold and its final release carry repeat false.
    const auto press = [](std::size_t grab) { return std::optional<KeyRoute>{{grab, false}}; };
    const auto repeat = [](std::size_t grab) { return std::optional<KeyRoute>{{grab, true}}; };
    const struct {
        bool pressed;
        std::uint32_t keycode;
        std::uint32_t state;
        bool repeat_release;
        std::optional<KeyRoute> route;
    } steps[] = {
        {false, kK, kAltShift, false, kNone},  // a release without its press
        {true, kK, kAltShift | LockMask, false, press(0)},
        {true, kK, kAltShift, false, repeat(0)},  // detectable auto-repeat: presses alone
        {true, kK, kAltShift, false, repeat(0)},
        {false, kK, kAltShift, true, repeat(0)},  // classic auto-repeat: release, then press
        {true, kK, kAltShift, false, repeat(0)},
        {true, kK, ControlMask, false, repeat(0)},  // the key is still down
        {false, kK, 0, false, press(0)},            // modifiers already let go
        {false, kK, 0, false, kNone},               // nothing held any more
        {false, kK, 0, true, kNone},
        {true, kK, kAltShift, false, press(0)},  // the next physical press
        {false, kK, kAltShift, false, press(0)},
        {true, kK, ControlMask, false, press(1)},  // same key, other combination
        {false, kK, ControlMask | ShiftMask, false, press(1)},
        {true, kK, ShiftMask, false, kNone},  // not a grabbed combination
        {true, kOne, ControlMask, false, press(2)},
        {true, kK, kAltShift, false, press(0)},  // another key while one is held
        {false, kOne, ControlMask, false, press(2)},
        {false, kK, kAltShift, false, press(0)},
    };
    // ASSERT stops at the first step whose presence of a route differs, since every later step
    // would be meaningless.
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const auto& s = steps[i];
        const auto route = route_key_event(grabs, s.pressed, s.keycode, s.state, s.repeat_release);
        ASSERT_EQ(route.has_value(), s.route.has_value()) << "step " << i;
        if (!route) continue;
        EXPECT_EQ(route->grab, s.route->grab) << "step " << i;
        EXPECT_EQ(route->repeat, s.route->repeat) << "step " << i;
    }
}

// Modifiers always come out as Ctrl, Alt, Shift, Super, whatever the bit order. The Key and Digit
// prefixes are stripped, and "Keyboard", not a well-formed letter code, passes through unchanged.
TEST(ShortcutKeys, LabelsNameModifiersInAFixedOrderAndTheKeyPlainly) {
    EXPECT_EQ(shortcut_label(Shortcut(kShift | kAlt, "KeyK")), "Alt+Shift+K");
    EXPECT_EQ(shortcut_label(Shortcut(kSuper | kShift | kAlt | kControl, "Digit1")),
              "Ctrl+Alt+Shift+Super+1");
    EXPECT_EQ(shortcut_label(Shortcut(kControl, "F1")), "Ctrl+F1");
    EXPECT_EQ(shortcut_label(Shortcut(0, "Space")), "Space");
    EXPECT_EQ(shortcut_label(Shortcut(kAlt, "Keyboard")), "Alt+Keyboard");
}

}  // namespace
}  // namespace shell::gtk
