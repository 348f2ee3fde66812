/*
 * Checks where the search window is placed. This covers the arithmetic of search_window_corner,
 * and place_on_cursor_monitor choosing the monitor under the cursor or falling back to centring.
 * Each placement case starts a fresh program on a fake backend with three monitors and builds a
 * 720x450 search window on the main thread. Only the last recorded window action is compared.
 */
#include <gtest/gtest.h>

#include "program_fixture.hpp"
#include "search/search_toggle.hpp"
#include "shell/window.hpp"

namespace {

using kestro_test::make_program;
using kestro_test::on_main;
using kestro_test::run_scenario;

const shell::Monitor kLeft{"left", {-1440, 0}, {1440, 900}, 1.0};
const shell::Monitor kMain{"main", {0, 0}, {1280, 800}, 1.0};
// At the end of the coordinate space: its right edge and its centre lie beyond 32 bits.
const shell::Monitor kFar{"far", {2147483547, 0}, {1000, 800}, 1.0};

// x is origin plus half the monitor width minus half the window width, and y adds 15 below the
// middle. On kLeft: -1440+720-360 = -1080 and 0+450-225+15 = 240.
TEST(SearchPlacement, CornerCentresOnTheMonitor15PxBelowItsMiddle) {
    EXPECT_EQ(kestro_lib::search_window_corner(kLeft, 720, 450).x, -1080);
    EXPECT_EQ(kestro_lib::search_window_corner(kLeft, 720, 450).y, 240);
    // Halves truncate toward zero: an outer width of 721 counts as 360.
    EXPECT_EQ(kestro_lib::search_window_corner(kLeft, 721, 450).x, -1080);
    // 1441/2 gives 720, so x = 720-360 = 360; 901/2 gives 450, so y = 450-225+15 = 240.
    const shell::Monitor odd{"odd", {0, 0}, {1441, 901}, 1.0};
    EXPECT_EQ(kestro_lib::search_window_corner(odd, 720, 450).x, 360);
    EXPECT_EQ(kestro_lib::search_window_corner(odd, 720, 450).y, 240);
}

struct PlacementCase {
    const char* name;
    std::optional<shell::PhysicalPositionF> cursor;
    // When true, the fake fails "outer_size" for the search window, so the 720x450 fallback
    // applies.
    bool size_fails;
    std::string expected;  // the last action
};

TEST(SearchPlacement, FollowsTheCursorOrCentres) {
    // A monitor spans [x, x+width), so -1 lies on kLeft and 0 on kMain: 640-360 = 280 and
    // 400-225+15 = 190. On kFar, 2147483547+500-360 = 2147483687 exceeds INT32_MAX and is clamped
    // to 2147483647. A NaN cursor matches no monitor, so it centres.
    const PlacementCase cases[] = {
        {"cursor on the left monitor", shell::PhysicalPositionF{-1, 10}, false,
         "position search -1080 240"},
        {"left edge belongs to the monitor", shell::PhysicalPositionF{-1440, 0}, false,
         "position search -1080 240"},
        {"x = 0 is the next monitor", shell::PhysicalPositionF{0, 10}, false,
         "position search 280 190"},
        {"outer size unavailable uses 720x450", shell::PhysicalPositionF{-1, 10}, true,
         "position search -1080 240"},
        {"far monitor: computed in 64 bits, clamped", shell::PhysicalPositionF{2147483600, 10},
         false, "position search 2147483647 190"},
        {"cursor on no monitor", shell::PhysicalPositionF{5000, 5000}, false, "center search"},
        {"cursor unavailable", std::nullopt, false, "center search"},
        {"NaN fails every comparison", shell::PhysicalPositionF{std::nan(""), 10}, false,
         "center search"},
    };
    for (const auto& c : cases) {
        auto p = make_program(
            [&](shell::fake::FakeBackend& fake) {
                fake.set_monitors({kLeft, kMain, kFar});
                fake.set_cursor(c.cursor);
                if (c.size_fails) fake.fail("outer_size", "search", "unavailable");
            },
            /*with_setup=*/false);
        run_scenario(p, [&] {
            on_main(p.app, [&] {
                shell::ShellWindowBuilder b("search", "http://127.0.0.1:3410/desktop/search");
                b.options.inner_size = {720, 450};
                auto w = shell::build_webview_window(p.app, std::move(b));
                ASSERT_TRUE(w);
                p.fake->clear_log();
                // True is expected in every case, including the centring fallbacks.
                EXPECT_TRUE(kestro_lib::place_on_cursor_monitor(p.app, *w));
            });
        });
        const auto actions = kestro_test::window_actions(*p.fake);
        ASSERT_FALSE(actions.empty()) << c.name;
        EXPECT_EQ(actions.back(), c.expected) << c.name;
    }
}

}  // namespace
