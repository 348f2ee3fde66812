#include "shortcut_keys.hpp"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

namespace shell::gtk {
namespace {

constexpr std::uint32_t kShift = static_cast<std::uint32_t>(Modifier::Shift);
constexpr std::uint32_t kControl = static_cast<std::uint32_t>(Modifier::Control);
constexpr std::uint32_t kAlt = static_cast<std::uint32_t>(Modifier::Alt);
constexpr std::uint32_t kSuper = static_cast<std::uint32_t>(Modifier::Super);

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

TEST(ShortcutKeys, UnknownOrMalformedCodeNamesGiveNothing) {
    for (const char* code :
         {"", "Key", "Keyk", "KeyAA", "K", "k", "Digit", "Digit10", "Digit01", "Digit-1",
          "Numpad10", "F0", "F25", "F01", "F1x", "space", "SPACE", "ShiftLeft", "AltLeft"}) {
        EXPECT_EQ(keysym_for_code(code), std::nullopt) << '"' << code << '"';
    }
}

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

TEST(ShortcutKeys, LockVariantsCoverCapsAndNumLock) {
    const std::uint32_t mask = Mod1Mask | ShiftMask;
    const auto variants = lock_variants(mask);
    const std::array<std::uint32_t, 4> expected = {mask, mask | LockMask, mask | Mod2Mask,
                                                   mask | LockMask | Mod2Mask};
    EXPECT_EQ(variants, expected);
}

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

TEST(ShortcutKeys, ReleasesFollowTheHeldKeyWhateverTheModifiersAreByThen) {
    constexpr std::uint32_t kK = 45, kOne = 10;
    constexpr std::uint32_t kAltShift = Mod1Mask | ShiftMask;
    std::vector<GrabbedKey> grabs = {{kK, kAltShift}, {kK, ControlMask}, {kOne, ControlMask}};
    const struct {
        bool pressed;
        std::uint32_t keycode;
        std::uint32_t state;
        std::optional<std::size_t> grab;
    } steps[] = {
        {false, kK, kAltShift, std::nullopt},  // a release without its press
        {true, kK, kAltShift | LockMask, 0},
        {true, kK, kAltShift, 0},             // auto-repeat
        {false, kK, 0, 0},                    // modifiers already let go
        {false, kK, 0, std::nullopt},         // nothing held any more
        {true, kK, ControlMask, 1},           // same key, other combination
        {true, kK, ShiftMask, std::nullopt},  // not a grabbed combination
        {false, kK, ControlMask | ShiftMask, 1},
        {true, kOne, ControlMask, 2},
        {false, kOne, ControlMask, 2},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const auto& s = steps[i];
        EXPECT_EQ(route_key_event(grabs, s.pressed, s.keycode, s.state), s.grab) << "step " << i;
    }
}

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
