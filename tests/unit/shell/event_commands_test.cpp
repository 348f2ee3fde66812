// The event command set: page listeners per web view, and events sent by pages.
#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "page_calls.hpp"
#include "shell/events.hpp"
#include "shell/window.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

using testing::make_test_app;
using testing::page_call;
using testing::page_listen;
using testing::PageReplies;
using testing::play;

// The page deliveries in the fake's log: "<label> <listeners>" per evaluated script.
std::vector<std::string> deliveries(const fake::FakeBackend& fake) {
    std::vector<std::string> out;
    for (const auto& line : fake.log()) {
        if (!line.starts_with("eval ")) continue;
        // The label runs from after the 5-character "eval " prefix to the next space.
        const auto label_end = line.find(' ', 5);
        const auto at = line.find("listeners: ");
        out.push_back(
            line.substr(5, label_end - 5) + " " +
            (at == std::string::npos ? "?" : line.substr(at + 11, line.size() - at - 13)));
    }
    return out;
}

TEST(PageListeners, AnEventReachesOnlyTheWebViewsWhosePageListensForIt) {
    auto t = make_test_app();
    PageReplies replies;
    std::vector<std::string> log;
    play(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/")));
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("search", "https://d.test/s")));
        page_listen(*t.fake, "main", "ping", 7, replies);
        page_listen(*t.fake, "main", "ping", 9, replies);
        page_listen(*t.fake, "main", "other", 8, replies);
        page_listen(*t.fake, "search", "pong", 1, replies);
        // Each reply is the id given to that listen, counted in order across the app: handler 7
        // gets 1, 9 gets 2, and so on.
        ASSERT_EQ(replies.wait_for(4), (std::vector<std::string>{"ok 1", "ok 2", "ok 3", "ok 4"}));
        t.fake->clear_log();

        ASSERT_TRUE(emit_event(t.app, "ping", nlohmann::json{{"n", "\u00e9"}}));
        testing::drain_loop(t.app);
        log = t.fake->log();
    });
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0],
              R"(eval main window.__kestroDispatch && window.__kestroDispatch({event: "ping", )"
              R"(payload: {"n":"\u00e9"}, target: null, listeners: [[7,1],[9,2]]}))");
}

TEST(PageListeners, ANewTopLevelDocumentDropsThePagesListeners) {
    auto t = make_test_app();
    PageReplies replies;
    std::vector<std::string> before, after_same_page_load, after_commit, after_new_listen;
    play(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/")));
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("search", "https://d.test/s")));
        page_listen(*t.fake, "main", "ping", 7, replies);
        page_listen(*t.fake, "search", "ping", 7, replies);
        replies.wait_for(2);
        // Clears the log before each emit, so a round returns only its own deliveries.
        const auto round = [&] {
            t.fake->clear_log();
            (void)emit_event(t.app, "ping", nullptr);
            testing::drain_loop(t.app);
            return deliveries(*t.fake);
        };
        before = round();
        // A load that is still only starting (it may yet become a download) changes nothing.
        t.fake->page_load("main", PageLoadEvent::Kind::Started, "https://d.test/next");
        after_same_page_load = round();
        // Committing a new document drops main's listeners, while search keeps its listener.
        t.fake->page_committed("main");
        after_commit = round();
        page_listen(*t.fake, "main", "ping", 1, replies);
        replies.wait_for(3);
        // A new listen on main gets the next id, 3, not a reused one.
        after_new_listen = round();
    });
    EXPECT_EQ(before, (std::vector<std::string>{"main [[7,1]]", "search [[7,2]]"}));
    EXPECT_EQ(after_same_page_load, before);
    EXPECT_EQ(after_commit, (std::vector<std::string>{"search [[7,2]]"}));
    EXPECT_EQ(after_new_listen, (std::vector<std::string>{"main [[1,3]]", "search [[7,2]]"}));
}

TEST(PageListeners, UnlistenStopsDeliveryOfThatListenerOnly) {
    auto t = make_test_app();
    PageReplies replies;
    std::vector<std::string> seen;
    play(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/")));
        page_listen(*t.fake, "main", "ping", 7, replies);
        page_listen(*t.fake, "main", "ping", 8, replies);
        replies.wait_for(2);
        // Another event's name with this id, an unknown id: nothing is removed.
        page_call(*t.fake, "main", "plugin:event|unlisten", {{"event", "pong"}, {"eventId", 1}},
                  replies);
        page_call(*t.fake, "main", "plugin:event|unlisten", {{"event", "ping"}, {"eventId", 99}},
                  replies);
        page_call(*t.fake, "main", "plugin:event|unlisten", {{"event", "ping"}, {"eventId", 1}},
                  replies);
        // Both unlistens that match nothing, a wrong event name and an unknown id, still reply ok
        // null. Only removing id 1 takes effect, which leaves handler 8 with id 2.
        replies.wait_for(5);
        t.fake->clear_log();
        (void)emit_event(t.app, "ping", nullptr);
        testing::drain_loop(t.app);
        seen = deliveries(*t.fake);
    });
    EXPECT_EQ(replies.list(),
              (std::vector<std::string>{"ok 1", "ok 2", "ok null", "ok null", "ok null"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"main [[8,2]]"}));
}

TEST(PageListeners, ATargetedEventReachesOnlyListenersOfThatTarget) {
    auto t = make_test_app();
    PageReplies replies;
    std::vector<std::string> native;
    std::mutex native_mutex;
    std::vector<std::string> to_search, to_main, to_all;
    play(t.app, [&] {
        auto main = *build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/"));
        auto search = *build_webview_window(t.app, ShellWindowBuilder("search", "https://d.test/"));
        const auto hear = [&](const char* who) {
            // Records under a lock, since a native listener may run off the test thread, as the
            // last test shows.
            return [&, who](const EventPayload&) {
                std::lock_guard lock(native_mutex);
                native.push_back(who);
            };
        };
        // The three native listeners take ids 1 to 3, so the page listeners below get 4 to 6.
        // Native and page listeners share one id counter.
        ASSERT_TRUE(listen_event(t.app, "ping", hear("app")));
        ASSERT_TRUE(listen_event(main, "ping", hear("main")));
        ASSERT_TRUE(listen_event(search, "ping", hear("search")));
        page_listen(*t.fake, "main", "ping", 1, replies);            // target: itself
        page_listen(*t.fake, "search", "ping", 2, replies);          // target: itself
        page_listen(*t.fake, "search", "ping", 3, replies, "main");  // hears "main"'s events
        replies.wait_for(3);
        const auto round = [&](const char* target) {
            t.fake->clear_log();
            {
                std::lock_guard lock(native_mutex);
                // A "|<target>" marker separates the native records of each round.
                native.push_back(std::string("|") + target);
            }
            (void)(std::string(target).empty() ? emit_event(t.app, "ping", 1)
                                               : emit_event_to(t.app, target, "ping", 1));
            testing::drain_loop(t.app);
            return deliveries(*t.fake);
        };
        to_search = round("search");
        to_main = round("main");
        to_all = round("");
    });
    EXPECT_EQ(replies.list(), (std::vector<std::string>{"ok 4", "ok 5", "ok 6"}));
    // An event sent to "search" reaches only search's own listener [2,5]. The listener with target
    // "main" stays silent, even though it lives in search.
    EXPECT_EQ(to_search, (std::vector<std::string>{"search [[2,5]]"}));
    // An event sent to "main" reaches main's listener and search's listener that targets "main".
    EXPECT_EQ(to_main, (std::vector<std::string>{"main [[1,4]]", "search [[3,6]]"}));
    // An untargeted event reaches every page listener, whatever its target, and every native
    // listener.
    EXPECT_EQ(to_all, (std::vector<std::string>{"main [[1,4]]", "search [[2,5],[3,6]]"}));
    EXPECT_EQ(native, (std::vector<std::string>{"|search", "app", "search", "|main", "app", "main",
                                                "|", "app", "main", "search"}));
}

TEST(PageEvents, ABadNameOrArgumentIsRefusedAndNothingIsDelivered) {
    auto t = make_test_app();
    PageReplies replies;
    int heard = 0;
    play(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/")));
        ASSERT_TRUE(listen_event(t.app, "ok", [&](const EventPayload&) { ++heard; }));
        t.fake->clear_log();
        const auto call = [&](const std::string& cmd, nlohmann::json args) {
            page_call(*t.fake, "main", cmd, std::move(args), replies);
        };
        // Each malformed listen, emit, emit_to or unlisten gets its own error. An empty target
        // string, a numeric target and a string eventId are all refused.
        call("plugin:event|listen", {{"event", "bad name"}, {"handler", 1}});
        call("plugin:event|listen", {{"handler", 1}});
        call("plugin:event|listen", {{"event", "ok"}});
        call("plugin:event|listen", {{"event", "ok"}, {"handler", -1}});
        call("plugin:event|listen", {{"event", "ok"}, {"handler", 1}, {"target", ""}});
        call("plugin:event|emit", {{"event", "ok!"}, {"payload", 1}});
        call("plugin:event|emit", {{"event", 5}});
        call("plugin:event|emit_to", {{"event", "ok"}, {"payload", 1}});
        call("plugin:event|emit_to", {{"event", "ok"}, {"target", 3}});
        call("plugin:event|unlisten", {{"event", "ok"}, {"eventId", "1"}});
        replies.wait_for(10);
        testing::drain_loop(t.app);
    });
    const std::string bad_name =
        R"x(err "invalid event name: 'bad name' (use letters, digits, '-', '/', ':' and '_' only)")x";
    EXPECT_EQ(
        replies.list(),
        (std::vector<std::string>{
            bad_name,
            R"(err "the event name must be a string")",
            R"(err "the event handler must be a non-negative integer")",
            R"(err "the event handler must be a non-negative integer")",
            R"(err "the event target must be a window label")",
            R"x(err "invalid event name: 'ok!' (use letters, digits, '-', '/', ':' and '_' only)")x",
            R"(err "the event name must be a string")",
            R"(err "the event target must be a window label")",
            R"(err "the event target must be a window label")",
            R"(err "the listener id must be a non-negative integer")",
        }));
    // Nothing was registered or delivered by the refused calls: the native listener never ran, and
    // no script was evaluated.
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(deliveries(*t.fake).empty());
}

TEST(PageEvents, APagesEventReachesPagesThenNativeListenersOnAWorker) {
    auto t = make_test_app();
    PageReplies replies;
    std::mutex mutex;
    std::vector<std::string> payloads;
    std::vector<std::vector<std::string>> pages_when_heard;
    // Starts true, so the check below also fails if the listener never ran.
    bool on_loop_thread = true;
    std::vector<std::string> targeted;
    play(t.app, [&] {
        auto main = *build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/"));
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("search", "https://d.test/")));
        ASSERT_TRUE(listen_event(main, "search-window-enabled", [&](const EventPayload& p) {
            std::lock_guard lock(mutex);
            payloads.push_back(p.json);
            on_loop_thread = is_main_thread(t.app);
        }));
        // Gets id 2, since main's native listener took 1.
        page_listen(*t.fake, "search", "search-window-enabled", 4, replies);
        replies.wait_for(1);
        t.fake->clear_log();
        page_call(*t.fake, "main", "plugin:event|emit",
                  {{"event", "search-window-enabled"}, {"payload", true}}, replies);
        ASSERT_EQ(replies.wait_for(2).back(), "ok null");
        testing::drain_loop(t.app);
        pages_when_heard.push_back(deliveries(*t.fake));

        // To a target: the "search" window's listeners only; main's native listener stays out.
        t.fake->clear_log();
        page_call(*t.fake, "main", "plugin:event|emit_to",
                  {{"target", "search"}, {"event", "search-window-enabled"}}, replies);
        ASSERT_EQ(replies.wait_for(3).back(), "ok null");
        testing::drain_loop(t.app);
        targeted = t.fake->log();
    });
    // The targeted emit to "search" did not reach main's native listener, so only the first
    // payload is recorded.
    EXPECT_EQ(payloads, (std::vector<std::string>{"true"}));
    // Native listeners of a page's event run on a worker, not on the loop thread.
    EXPECT_FALSE(on_loop_thread);
    EXPECT_EQ(pages_when_heard[0], (std::vector<std::string>{"search [[4,2]]"}));
    ASSERT_EQ(targeted.size(), 1u);
    // Without a payload argument, the payload is null, and the target is named in the dispatched
    // script.
    EXPECT_NE(targeted[0].find("payload: null, target: \"search\", listeners: [[4,2]]"),
              std::string::npos)
        << targeted[0];
}

}  // namespace
}  // namespace shell
