/*
 * Tests the shell's window layer against the fake backend from test_app.hpp. Windows are built
 * under a label, looked up, shown, moved and closed, and the fake's call log and failure hooks
 * show what actually reached the backend. Most test bodies run on the loop through run_in_loop.
 * Bodies that leave work for a worker or a later loop turn use start_in_loop and end the loop
 * themselves with exit_app. Close requests pass through the window's event handler, which can keep
 * the window open, and the builder's navigation, page load and download callbacks answer the
 * fake's requests.
 */
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/runtime.hpp"
#include "shell/window.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

using testing::make_test_app;
using testing::run_in_loop;
using testing::start_in_loop;

// Builds a window at the test URL, hidden when visible is false, and throws the build error's
// message so a test body can use the window directly. A label already taken or a "create" failure
// set on the fake ends up here as an exception.
ShellWindow build(const ShellApp& app, const std::string& label, bool visible = true) {
    ShellWindowBuilder b(label, "https://dash.test/");
    b.options.visible = visible;
    auto w = build_webview_window(app, std::move(b));
    if (!w) throw std::runtime_error(w.error().message);
    return *w;
}

// The window is built hidden on the loop and the log is cleared, so the log then holds only the
// worker's calls. Each call made from run_on_blocking_pool must reach the fake on the main thread
// (no off-thread calls) in the order it was issued, and the queries still return their answers to
// the worker.
TEST(Windows, OperationsFromAWorkerAreCarriedOutByTheLoop) {
    auto t = make_test_app();
    std::promise<std::vector<std::string>> errors;
    start_in_loop(t.app, [&] {
        (void)build(t.app, "search", false);
        t.fake->clear_log();
        run_on_blocking_pool(t.app, [&] {
            std::vector<std::string> errs;
            auto note = [&](const Status& s) {
                if (!s) errs.push_back(s.error().message);
            };
            auto w = get_window_by_label(t.app, "search");
            if (!w) errs.push_back("no window");
            // A negative x places the window left of the origin, as on a monitor to the left of
            // the primary one.
            note(set_window_position(*w, {-1080, 240}));
            note(set_always_on_top(*w, true));
            note(set_window_visible(*w, true));
            note(set_window_focus(*w));
            auto visible = is_window_visible(*w);
            if (!visible || !*visible) errs.push_back("not visible");
            auto size = get_window_outer_size(*w);
            // The worker expects 800 as the outer width the fake reports for this window.
            if (!size || size->width != 800) errs.push_back("size");
            // The result is set before exit_app, and the test thread's get() blocks until the
            // worker has reached this point.
            errors.set_value(errs);
            exit_app(t.app, 0);
        });
    });
    EXPECT_TRUE(errors.get_future().get().empty());
    EXPECT_EQ(t.fake->off_main_thread_calls(), 0);
    // The queries are logged too, in call order, after the four changes.
    EXPECT_EQ(t.fake->log(), (std::vector<std::string>{
                                 "position search -1080 240", "on_top search true", "show search",
                                 "focus search", "is_visible search", "outer_size search"}));
}

// A second build under a label already in use fails. The lookup finds the first window by its
// label and finds nothing for a label that was never built.
TEST(Windows, ALabelIsTakenOnceAndFoundByLabel) {
    auto t = make_test_app();
    run_in_loop(t.app, [&] {
        auto main = build(t.app, "main");
        auto again = build_webview_window(t.app, ShellWindowBuilder("main", "https://x.test/"));
        EXPECT_FALSE(again);
        auto found = get_window_by_label(t.app, "main");
        EXPECT_TRUE(found && found->label() == "main");
        EXPECT_FALSE(get_window_by_label(t.app, "search"));
    });
}

// fail(operation, label, message) makes the fake fail that one operation on that one window, and
// the message becomes the error text. Hiding still succeeds because only "show" was made to fail,
// and a failed "create" registers no window under the label.
TEST(Windows, ABackendFailureIsTheOperationsError) {
    auto t = make_test_app();
    run_in_loop(t.app, [&] {
        auto w = build(t.app, "search");
        t.fake->fail("show", "search", "boom");
        auto shown = set_window_visible(w, true);
        ASSERT_FALSE(shown);
        EXPECT_EQ(describe_shell_error(shown.error()), "boom");
        EXPECT_TRUE(set_window_visible(w, false));  // only "show" fails
        t.fake->fail("create", "other", "no display");
        EXPECT_FALSE(build_webview_window(t.app, ShellWindowBuilder("other", "https://x.test/")));
        // A failed build leaves the label free.
        EXPECT_FALSE(get_window_by_label(t.app, "other"));
    });
}

// The handler keeps the window by calling prevent_window_close and hides it instead. The fake's
// close_request returns true here, where the close was prevented, and false in the next test,
// where the window closes. The window stays findable and can be shown again.
TEST(WindowClose, APreventedCloseRequestKeepsTheWindow) {
    auto t = make_test_app();
    run_in_loop(t.app, [&] {
        auto main = build(t.app, "main");
        // main is captured by value, so the handler holds its own handle to the window.
        ASSERT_TRUE(set_window_event_handler(main, [main](const ShellWindowEvent& e) {
            if (e.kind != ShellWindowEvent::Kind::CloseRequested) return;
            prevent_window_close(e);
            (void)set_window_visible(main, false);
        }));
        EXPECT_TRUE(t.fake->close_request("main"));
        EXPECT_TRUE(get_window_by_label(t.app, "main"));
        EXPECT_FALSE(t.fake->window("main")->visible);
        EXPECT_TRUE(set_window_visible(main, true));
    });
}

// Without prevention, a close request is followed by Destroyed. After that, the stale handle's
// operations fail with a message naming the window, a new handler cannot be set, and the label can
// be built again. events is checked after the loop has ended.
TEST(WindowClose, AnUnpreventedCloseRequestClosesTheWindow) {
    auto t = make_test_app();
    std::vector<ShellWindowEvent::Kind> events;
    run_in_loop(t.app, [&] {
        auto search = build(t.app, "search");
        ASSERT_TRUE(set_window_event_handler(
            search, [&](const ShellWindowEvent& e) { events.push_back(e.kind); }));
        EXPECT_FALSE(t.fake->close_request("search"));
        EXPECT_FALSE(get_window_by_label(t.app, "search"));
        auto late = set_window_visible(search, true);
        ASSERT_FALSE(late);
        EXPECT_EQ(late.error().message, "window 'search' is closed");
        EXPECT_FALSE(set_window_event_handler(search, [](const ShellWindowEvent&) {}));
        // The label is free again.
        EXPECT_TRUE(build_webview_window(t.app, ShellWindowBuilder("search", "https://x.test/")));
    });
    EXPECT_EQ(events, (std::vector<ShellWindowEvent::Kind>{ShellWindowEvent::Kind::CloseRequested,
                                                           ShellWindowEvent::Kind::Destroyed}));
}

// close_window only queues the request, so right after the call the handler has not yet run.
// exit_app is posted behind the queued request, so the loop delivers the close request first; the
// count of 1 and the window not being closed show it was delivered and prevented.
TEST(WindowClose, CloseWindowIsAQueuedRequestThatHandlersSee) {
    auto t = make_test_app();
    int requests = 0;
    start_in_loop(t.app, [&] {
        auto main = build(t.app, "main");
        ASSERT_TRUE(set_window_event_handler(main, [&](const ShellWindowEvent& e) {
            if (e.kind != ShellWindowEvent::Kind::CloseRequested) return;
            ++requests;
            prevent_window_close(e);
        }));
        ASSERT_TRUE(close_window(main));
        EXPECT_EQ(requests, 0);  // not yet: the loop delivers it later
        (void)detail::post_to_main(t.app, [&] { exit_app(t.app, 0); });
    });
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(t.fake->window("main")->closed);
}

// Needs no app: prevent_window_close throws logic_error for an event of another kind, and for a
// CloseRequested event made by hand rather than delivered by the shell.
TEST(WindowClose, PreventingOutsideACloseRequestIsAProgrammingError) {
    ShellWindowEvent moved;
    moved.kind = ShellWindowEvent::Kind::Moved;
    EXPECT_THROW(prevent_window_close(moved), std::logic_error);
    ShellWindowEvent detached;
    detached.kind = ShellWindowEvent::Kind::CloseRequested;  // without the shell's flag
    EXPECT_THROW(prevent_window_close(detached), std::logic_error);
}

TEST(WindowHandlers, NavigationIsParsedAndAnsweredByTheHandler) {
    auto t = make_test_app();
    std::vector<std::string> asked;
    run_in_loop(t.app, [&] {
        ShellWindowBuilder b("main", "https://dash.test/");
        b.on_navigation = [&](const NavigationRequest& request) {
            // " (person)" marks requests flagged as a user gesture.
            asked.push_back(request.url.href() + (request.user_gesture ? " (person)" : ""));
            return request.url.host() == "dash.test";
        };
        ASSERT_TRUE(build_webview_window(t.app, std::move(b)));
        (void)build(t.app, "search");
        EXPECT_TRUE(t.fake->navigation_request("main", "HTTPS://DASH.test/a"));
        EXPECT_FALSE(t.fake->navigation_request("main", "https://other.test/", true));
        EXPECT_FALSE(t.fake->navigation_request("main", "not a url", true));
        t.fake->new_window_request("main", "mailto:a@b.test", true);
        t.fake->new_window_request("main", "tel:1");
        EXPECT_TRUE(t.fake->navigation_request("search", "https://anything.test/"));  // no handler
    });
    EXPECT_EQ(asked,
              (std::vector<std::string>{"https://dash.test/a", "https://other.test/ (person)",
                                        "mailto:a@b.test (person)", "tel:1"}));
}

// on_page_load receives the window, URL and kind. on_download's answer is what the fake's download
// returns, so any URL containing "blocked" is refused.
TEST(WindowHandlers, PageLoadAndDownloadReachTheirHandlers) {
    auto t = make_test_app();
    std::vector<std::string> seen;
    run_in_loop(t.app, [&] {
        ShellWindowBuilder b("main", "https://dash.test/");
        b.on_page_load = [&](const ShellWindow& w, const std::string& url, PageLoadEvent::Kind k) {
            seen.push_back(w.label() +
                           (k == PageLoadEvent::Kind::Finished ? " finished " : " started ") + url);
        };
        b.on_download = [&](const ShellWindow&, DownloadEvent& e) {
            seen.push_back("download " + e.url);
            return e.url.find("blocked") == std::string::npos;
        };
        ASSERT_TRUE(build_webview_window(t.app, std::move(b)));
        t.fake->page_load("main", PageLoadEvent::Kind::Finished, "https://dash.test/");
        DownloadEvent ok{DownloadEvent::Kind::Requested, "https://dash.test/f.csv", "/tmp/f.csv"};
        EXPECT_TRUE(t.fake->download("main", ok));
        DownloadEvent blocked{DownloadEvent::Kind::Requested, "https://dash.test/blocked", ""};
        EXPECT_FALSE(t.fake->download("main", blocked));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"main finished https://dash.test/",
                                              "download https://dash.test/f.csv",
                                              "download https://dash.test/blocked"}));
}

// Cursor and monitor queries need no loop. Monitors come back in the order they were set,
// including the negative x of the left one. With no cursor position set, the query fails rather
// than returning a position.
TEST(WindowQueries, CursorAndMonitorsComeFromTheBackend) {
    auto t = make_test_app();
    Monitor left{"left", {-1920, 0}, {1920, 1080}, 1.0};
    Monitor right{"right", {0, 0}, {2560, 1440}, 2.0};
    t.fake->set_monitors({left, right});
    t.fake->set_cursor(PhysicalPositionF{-100.5, 30});
    auto cursor = get_cursor_position(t.app);
    ASSERT_TRUE(cursor);
    EXPECT_DOUBLE_EQ(cursor->x, -100.5);
    auto monitors = list_monitors(t.app);
    ASSERT_TRUE(monitors);
    ASSERT_EQ(monitors->size(), 2u);
    EXPECT_EQ((*monitors)[0].position.x, -1920);
    t.fake->set_cursor(std::nullopt);
    EXPECT_FALSE(get_cursor_position(t.app));
}

}  // namespace
}  // namespace shell
