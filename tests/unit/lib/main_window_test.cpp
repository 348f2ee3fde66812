/*
 * Tests the main window: the options it is created with, how a close request hides it, the lines
 * printed for page loads and downloads, the delayed first show, and the reopen run event. Each
 * test builds a program with `make_program`, runs it through `run_scenario`, and then inspects the
 * fake backend's window state and action log. `elapsed_millis` is tested on its own as pure
 * arithmetic.
 */
#include "lib/main_window.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "lib/run.hpp"
#include "program_fixture.hpp"
#include "shell/window.hpp"

namespace {

using kestro_test::eventually;
using kestro_test::make_program;
using kestro_test::on_main;
using kestro_test::run_scenario;

// The pair is seconds and nanoseconds: {1, 999'999'999} gives 1000 + 999 = 1999, and 999'999 ns
// rounds down to 0. A seconds value of UINT64_MAX saturates at UINT64_MAX instead of wrapping.
TEST(ElapsedMillis, RoundsDownAndNeverOverflows) {
    EXPECT_EQ(kestro_lib::elapsed_millis({0, 999'999}), 0u);
    EXPECT_EQ(kestro_lib::elapsed_millis({1, 999'999'999}), 1999u);
    EXPECT_EQ(kestro_lib::elapsed_millis({UINT64_MAX, 999'999'999}), UINT64_MAX);
}

// With no launch links, main opens hidden at the workspace root with these fixed options.
TEST(MainWindow, IsCreatedHiddenWithItsOptions) {
    auto p = make_program();
    run_scenario(p, [] {});
    const auto main = p.fake->window("main");
    ASSERT_TRUE(main);
    const auto& o = main->options;
    EXPECT_EQ(o.url, "http://127.0.0.1:3410/");
    EXPECT_EQ(o.title, "Kestro");
    EXPECT_EQ(o.inner_size.width, 1200);
    EXPECT_EQ(o.inner_size.height, 780);
    ASSERT_TRUE(o.min_inner_size);
    EXPECT_EQ(o.min_inner_size->width, 800);
    EXPECT_EQ(o.min_inner_size->height, 600);
    EXPECT_FALSE(o.visible);
    EXPECT_TRUE(o.transparent);
    EXPECT_FALSE(o.decorations);
    EXPECT_TRUE(o.center);
    EXPECT_FALSE(o.drag_drop_handler);
    EXPECT_EQ(o.user_agent, "Mozilla/5.0 (compatible; Kestro Desktop App)");
}

// The navigation rule of "main" is played with the search window's in search/navigation_test.cpp.

TEST(MainWindow, CloseRequestHidesMainAndSearchAndKeepsThemOpen) {
    // A search window is added first, so the test can check that a close request on main also
    // hides it.
    auto p = make_program();
    run_scenario(p, [&] {
        on_main(p.app, [&] {
            shell::ShellWindowBuilder b("search", "http://127.0.0.1:3410/desktop/search");
            ASSERT_TRUE(shell::build_webview_window(p.app, std::move(b)));
        });
        p.fake->clear_log();
        EXPECT_TRUE(p.fake->close_request("main"));
    });
    EXPECT_EQ(kestro_test::window_actions(*p.fake),
              (std::vector<std::string>{"hide main", "hide search"}));
    // Main is only hidden, never closed, so it can be shown again later.
    EXPECT_FALSE(p.fake->window("main")->closed);
}

// Only the Finished page load prints a line; Started prints nothing. Each download event prints
// its own line, and a requested download's destination comes back unchanged.
TEST(MainWindow, PageLoadAndDownloadLines) {
    auto p = make_program();
    testing::internal::CaptureStdout();
    run_scenario(p, [&] {
        p.fake->page_load("main", shell::PageLoadEvent::Kind::Started, "http://127.0.0.1:3410/");
        p.fake->page_load("main", shell::PageLoadEvent::Kind::Finished, "http://127.0.0.1:3410/");
        shell::DownloadEvent requested;
        requested.destination = "/tmp/x.csv";
        EXPECT_TRUE(p.fake->download("main", requested));
        EXPECT_EQ(requested.destination, "/tmp/x.csv");
        shell::DownloadEvent finished;
        finished.kind = shell::DownloadEvent::Kind::Finished;
        EXPECT_TRUE(p.fake->download("main", finished));
    });
    const auto lines = kestro_test::lines_of(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with("Kestro main page loaded: "));
    EXPECT_TRUE(lines[0].ends_with(" ms since startup"));
    EXPECT_EQ(lines[1], "Download triggered!");
    EXPECT_EQ(lines[2], "Download triggered!");
}

// The time is measured from before the program is built, so the show must happen at least 2000 ms
// after build, and exactly once.
TEST(MainWindow, DelayedShowShowsAHiddenWindowOnce) {
    const auto before_build = std::chrono::steady_clock::now();
    auto p = make_program();
    long long shown_after_ms = 0;
    run_scenario(p, [&] {
        // Show and focus are two requests: wait for both.
        EXPECT_TRUE(eventually([&] {
            const auto main = p.fake->window("main");
            return main->visible && main->focused;
        }));
        shown_after_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - before_build)
                             .count();
    });
    EXPECT_GE(shown_after_ms, 2000);
    const auto log = kestro_test::window_actions(*p.fake);
    EXPECT_EQ(std::count(log.begin(), log.end(), "show main"), 1);
}

// A second delayed show, started after the program's own: what it does happens before `finished`.
shell::Task delayed_show_then(shell::ShellWindow main, std::atomic<bool>* finished) {
    co_await kestro_lib::show_main_window_later(std::move(main));
    *finished = true;
}

// Main is already shown by `show_window`. Both delayed shows then check visibility, which the test
// confirms through two is_visible entries, and neither shows again, so the single "show main" is
// the one from `show_window`.
TEST(MainWindow, DelayedShowLeavesAnAlreadyVisibleWindow) {
    std::atomic<bool> finished = false;  // outlives the program and its tasks
    auto p = make_program();
    std::vector<std::string> log;
    run_scenario(p, [&] {
        on_main(p.app, [&] { ASSERT_TRUE(kestro_lib::show_window(p.app)); });
        auto main = shell::get_window_by_label(p.app, "main");
        ASSERT_TRUE(main);
        shell::spawn_task(p.app, delayed_show_then(shell::clone_window_handle(*main), &finished));
        ASSERT_TRUE(eventually([&] { return finished.load(); }));
        // The program's own delayed show looked too.
        EXPECT_TRUE(eventually([&] {
            log = p.fake->log();
            return std::count(log.begin(), log.end(), "is_visible main") >= 2;
        }));
    });
    EXPECT_EQ(std::count(log.begin(), log.end(), "show main"), 1);
}

// Even though show fails with "boom", focus is still attempted, and the hidden search window is
// left alone.
TEST(RunEvent, ReopenShowsAndFocusesMainOnly) {
    auto p = make_program();
    run_scenario(p, [&] {
        on_main(p.app, [&] {
            shell::ShellWindowBuilder b("search", "http://127.0.0.1:3410/desktop/search");
            b.options.visible = false;
            ASSERT_TRUE(shell::build_webview_window(p.app, std::move(b)));
        });
        p.fake->clear_log();
        p.fake->fail("show", "main", "boom");
        on_main(p.app, [&] {
            kestro_lib::on_run_event(p.app,
                                     shell::ShellRunEvent{shell::ShellRunEvent::Kind::Reopen});
        });
    });
    EXPECT_EQ(kestro_test::window_actions(*p.fake),
              (std::vector<std::string>{"show main", "focus main"}));
}

// Without setup no main window exists, so reopen must log no window action at all.
TEST(RunEvent, ReopenWithoutMainDoesNothing) {
    auto p = make_program({}, /*with_setup=*/false);
    run_scenario(p, [&] {
        p.fake->clear_log();
        on_main(p.app, [&] {
            kestro_lib::on_run_event(p.app,
                                     shell::ShellRunEvent{shell::ShellRunEvent::Kind::Reopen});
        });
    });
    EXPECT_TRUE(kestro_test::window_actions(*p.fake).empty());
}

}  // namespace
