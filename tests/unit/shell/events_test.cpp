/*
 * These tests exercise the event bus: which names it accepts, the order of delivery to pages and
 * to native listeners, targeted emits, listener id numbering, and emits from a worker thread. Most
 * tests build windows inside run_in_loop and register page-side listeners with page_listen. They
 * then clear the fake's log, so that emits leave only their own "eval" or window entries, and
 * compare those entries with the expected script. Native listeners record what they heard in local
 * variables, which are checked after the loop returns.
 */
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "page_calls.hpp"
#include "shell/events.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

using testing::make_test_app;
using testing::run_in_loop;

// The valid names use only ASCII letters, digits and the marks '-', '/', ':' and '_'. The empty
// name, a space, '.', '*', a non-ASCII letter and a newline are each refused.
TEST(EventNames, OnlyLettersDigitsAndFourPunctuationMarks) {
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"search-window-open", true},
        {"deep-link://new-url", true},
        {"a_b:C/9", true},
        {"x", true},
        {"", false},
        {"has space", false},
        {"dot.name", false},
        {"star*", false},
        {"caf\xc3\xa9", false},  // letters are ASCII only
        {"new\nline", false},
    };
    // Streaming the name lets a failing case identify itself in the test output.
    for (const auto& c : cases) EXPECT_EQ(is_valid_event_name(c.name), c.valid) << c.name;
}

TEST(EventBus, AnInvalidNameIsRefusedBeforeAnyDelivery) {
    auto t = make_test_app();
    int heard = 0;
    // A valid "ok" listener is registered as well. A heard count of zero then shows that the
    // refused emit reached no listener at all, not just that it found none under its own name.
    EXPECT_FALSE(listen_event(t.app, "bad name", [&](const EventPayload&) { ++heard; }));
    ASSERT_TRUE(listen_event(t.app, "ok", [&](const EventPayload&) { ++heard; }));
    auto sent = emit_event(t.app, "bad name", true);
    ASSERT_FALSE(sent);
    EXPECT_NE(sent.error().message.find("invalid event name"), std::string::npos);
    EXPECT_EQ(heard, 0);
}

// The native listener copies the fake's log at the moment it runs. Two page evaluations already in
// that copy prove that pages were dispatched to before native listeners.
TEST(EventBus, PagesGetTheEventBeforeNativeListeners) {
    auto t = make_test_app();
    std::vector<std::string> log_when_heard;
    std::string payload_seen;
    testing::PageReplies replies;
    run_in_loop(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/")));
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("search", "https://d.test/s")));
        testing::page_listen(*t.fake, "main", "search-window-open", 1, replies);
        testing::page_listen(*t.fake, "search", "search-window-open", 1, replies);
        // Clearing the log drops the entries left by window creation, so only the emit's
        // evaluations remain.
        t.fake->clear_log();
        ASSERT_TRUE(listen_event(t.app, "search-window-open", [&](const EventPayload& p) {
            log_when_heard = t.fake->log();
            payload_seen = p.json;
        }));
        // The payload is serialized compactly, and the native listener gets that same text,
        // {"open":true}, in p.json.
        ASSERT_TRUE(emit_event(t.app, "search-window-open", nlohmann::json{{"open", true}}));
    });
    ASSERT_EQ(log_when_heard.size(), 2u);
    const std::string script =
        R"(window.__kestroDispatch && window.__kestroDispatch({event: "search-window-open", )"
        R"(payload: {"open":true}, target: null, listeners: )";
    // An application-wide emit dispatches with target null. The two windows' scripts match except
    // for the trailing listeners list.
    EXPECT_EQ(log_when_heard[0], "eval main " + script + "[[1,1]]})");
    EXPECT_EQ(log_when_heard[1], "eval search " + script + "[[1,2]]})");
    EXPECT_EQ(payload_seen, R"({"open":true})");
}

// Listeners are registered on the app and on each window. An "other" listener checks that a
// different name is never delivered.
TEST(EventBus, TargetedEventsReachTheTargetAndApplicationWideListeners) {
    auto t = make_test_app();
    std::vector<std::string> heard;
    run_in_loop(t.app, [&] {
        auto main = *build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/"));
        auto search = *build_webview_window(t.app, ShellWindowBuilder("search", "https://d.test/"));
        auto add = [&](Result<ListenerId> r) { ASSERT_TRUE(r); };
        add(listen_event(t.app, "ping", [&](const EventPayload&) { heard.push_back("app"); }));
        add(listen_event(main, "ping", [&](const EventPayload&) { heard.push_back("main"); }));
        add(listen_event(search, "ping", [&](const EventPayload&) { heard.push_back("search"); }));
        add(listen_event(t.app, "other", [&](const EventPayload&) { heard.push_back("other"); }));
        testing::PageReplies replies;
        testing::page_listen(*t.fake, "main", "ping", 1, replies);
        testing::page_listen(*t.fake, "search", "ping", 1, replies);

        ASSERT_TRUE(emit_event(t.app, "ping", nullptr));
        // The "|" marker splits the trace into the untargeted emit and the targeted one.
        heard.push_back("|");
        t.fake->clear_log();
        // A targeted emit evaluates only in the "main" page, with target "main". Natively, it
        // reaches the app-wide listener and main's listener.
        ASSERT_TRUE(emit_event_to(t.app, "main", "ping", nullptr));
        const auto log = t.fake->log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].starts_with("eval main ")) << log[0];
        EXPECT_NE(log[0].find(R"(target: "main")"), std::string::npos);
    });
    // The first emit is heard by app, main and search, in registration order. The targeted one is
    // heard by app and main only.
    EXPECT_EQ(heard, (std::vector<std::string>{"app", "main", "search", "|", "app", "main"}));
}

// Ids come from a single counter shared by all names. "a" takes 1 and the second "a" listener
// takes 2. The emit of "a" runs the first listener once, which registers "b" as 3, so "c" gets 4.
TEST(EventBus, ListenerIdsCountFromOneAndListenersMayListenWhileHearing) {
    auto t = make_test_app();
    auto first = listen_event(t.app, "a", [&](const EventPayload&) {
        // The bus lock is not held while a listener runs.
        (void)listen_event(t.app, "b", [](const EventPayload&) {});
        (void)emit_event(t.app, "b", 1);
    });
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, 1u);
    EXPECT_EQ(*listen_event(t.app, "a", [](const EventPayload&) {}), 2u);
    EXPECT_TRUE(emit_event(t.app, "a", "payload"));
    EXPECT_EQ(*listen_event(t.app, "c", [](const EventPayload&) {}), 4u);
}

// start_in_loop lets the loop keep running while the worker thread calls into the app. The worker
// then emits, hides the window and exits.
TEST(EventBus, AnEmitFromAWorkerQueuesPageDeliveryOnTheLoop) {
    auto t = make_test_app();
    std::thread worker;
    testing::start_in_loop(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/")));
        testing::PageReplies replies;
        testing::page_listen(*t.fake, "main", "search-window-open", 1, replies);
        t.fake->clear_log();
        worker = std::thread([&] {
            (void)emit_event(t.app, "search-window-open", false);
            (void)set_window_visible(*get_window_by_label(t.app, "main"), false);
            exit_app(t.app, 0);
        });
    });
    worker.join();
    // A count of zero means every call into the fake happened on the loop thread. The worker's
    // page delivery and hide were therefore moved onto the loop, and they kept their order.
    EXPECT_EQ(t.fake->off_main_thread_calls(), 0);
    auto log = t.fake->log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].starts_with("eval main"));
    EXPECT_EQ(log[1], "hide main");
}

}  // namespace
}  // namespace shell
