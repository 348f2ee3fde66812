/*
 * Tests three shell services on the fake backend: global shortcuts reaching the plugin's handler
 * on the loop thread, tray and app menu events fanning out to their handlers, and image decoding.
 * The shortcut and tray tests run their steps inside `run_in_loop`, record what the handlers saw
 * into `seen`, and check it after the loop has ended. The order of delivery is therefore part of
 * each assertion.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/global_shortcut.hpp"
#include "shell/image.hpp"
#include "shell/services.hpp"
#include "shell/tray.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

TEST(GlobalShortcuts, AGrabbedShortcutReachesTheServiceHandlerOnTheLoop) {
    std::vector<std::string> seen;
    auto t = testing::make_test_app();
    const Shortcut alt_shift_k(
        static_cast<std::uint32_t>(Modifier::Alt) | static_cast<std::uint32_t>(Modifier::Shift),
        "KeyK");
    EXPECT_EQ(alt_shift_k, Shortcut(5, "KeyK"));                 // the id is derived, not random
    // Without the plugin registered, the grab fails.
    EXPECT_FALSE(register_global_shortcut(t.app, alt_shift_k));  // no service yet
    testing::run_in_loop(t.app, [&] {
        ASSERT_TRUE(register_plugin(
            t.app, make_global_shortcut_plugin(
                       [&](const ShellApp& app, const Shortcut& s, ShortcutPhase p) {
                           // The entry records the key code, the phase, and whether the handler
                           // ran on the main thread. Both expected entries say `main`.
                           seen.push_back(s.code + (p == ShortcutPhase::Pressed ? " down" : " up") +
                                          (is_main_thread(app) ? " main" : " elsewhere"));
                       })));
        ASSERT_TRUE(register_global_shortcut(t.app, alt_shift_k));
        EXPECT_FALSE(register_global_shortcut(t.app, alt_shift_k));  // already grabbed
        EXPECT_TRUE(t.fake->shortcut(alt_shift_k, ShortcutPhase::Pressed));
        EXPECT_TRUE(t.fake->shortcut(alt_shift_k, ShortcutPhase::Released));
        // Makes the fake's grab fail with this text. The assertion below shows the text passes
        // through unchanged as the error message.
        t.fake->fail("grab_shortcut", "", "BadAccess");
        auto refused = register_global_shortcut(t.app, Shortcut(2, "KeyQ"));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "BadAccess");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"KeyK down main", "KeyK up main"}));
}

TEST(Tray, TrayMenuItemsGoToEveryMenuHandlerAndPointerEventsToTheTray) {
    auto t = testing::make_test_app();
    std::vector<std::string> seen;
    testing::run_in_loop(t.app, [&] {
        // The app-wide menu handler. The expected list shows it runs before the tray's own menu
        // handler for each item.
        set_menu_event_handler(
            t.app, [&](const ShellApp&, const MenuEventId& e) { seen.push_back("app " + e.id); });
        TrayBuilder tray;
        set_tray_menu_event_handler(
            tray, [&](const ShellApp&, const MenuEventId& e) { seen.push_back("tray " + e.id); });
        set_tray_pointer_handler(tray, [&](const ShellApp&, const TrayPointerEvent& e) {
            seen.push_back(e.button == TrayPointerEvent::Button::Left ? "left" : "other");
        });
        ASSERT_TRUE(build_tray(t.app, std::move(tray)));
        // Tray items and plain menu events both reach both menu handlers, app first. Pointer
        // events go only to the tray handler.
        t.fake->tray_menu_item("check_updates");
        t.fake->menu_event("quick_search");
        // A default-constructed pointer event counts as a left-button event, per the expected
        // `left`.
        t.fake->tray_pointer(TrayPointerEvent{});
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"app check_updates", "tray check_updates",
                                              "app quick_search", "tray quick_search", "left"}));
}

TEST(Images, PngDecodesToRgbaAndGarbageIsAnError) {
    // A fixed PNG image. The assertions expect 2 × 1 pixels at 4 bytes each, 8 bytes in total.
    const std::uint8_t png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
        0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
        0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    auto image = decode_image(png);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 1u);
    EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
    // Input cut short after the first bytes is an error, and so is empty input.
    const std::uint8_t truncated[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a};
    EXPECT_FALSE(decode_image(truncated));
    EXPECT_FALSE(decode_image({}));
}

}  // namespace
}  // namespace shell
