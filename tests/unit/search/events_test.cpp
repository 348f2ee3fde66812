/*
 * Checks how the search feature reacts to shell events: the parser for the enabled-flag payload,
 * the listeners for the enabled and close-requested events, and the focus handler of the search
 * window. Each scenario builds a program on a fake backend and emits events or drives fake window
 * events inside run_scenario. It then compares the captured stdout lines, the stored
 * SearchEnabledFlag, the "search-window-open" payloads and the window actions the fake recorded.
 * Stdout capture is started before each emit and read back before the next capture starts, so each
 * step's output stays separate.
 */
#include <gtest/gtest.h>

#include "program_fixture.hpp"
#include "search/search_events.hpp"
#include "search/search_toggle.hpp"
#include "shell/events.hpp"
#include "shell/window.hpp"

namespace {

using kestro_lib::SearchEnabledFlag;
using kestro_test::lines_of;
using kestro_test::make_program;
using kestro_test::on_main;
using kestro_test::run_scenario;
using namespace std::string_view_literals;

// Only a bare true or false parses, with JSON whitespace (space, tab, CR, LF) around it allowed.
// Quoted, numeric, null, empty, repeated, suffixed, capitalised or bracketed text gives no value.
// So do a vertical tab, a leading three-byte prefix and anything after an embedded NUL.
TEST(SearchEnabledPayload, AcceptsOnlyALoneJsonBoolean) {
    struct Case {
        std::string_view payload;
        std::optional<bool> value;
    };
    // The last payload is an sv literal so its length includes the bytes after the NUL; built from
    // a plain char pointer it would end at the NUL and read as "true".
    const Case cases[] = {
        {"true", true},
        {"false", false},
        {" \t\r\n true \n", true},
        {"\"true\"", {}},
        {"1", {}},
        {"null", {}},
        {"", {}},
        {"true true", {}},
        {"truex", {}},
        {"True", {}},
        {"[true]", {}},
        {"\v true", {}},
        {"\xEF\xBB\xBFtrue", {}},
        {"true\0junk"sv, {}},
    };
    // The payload is streamed on failure so the failing case shows in the output.
    for (const auto& c : cases) {
        EXPECT_EQ(kestro_lib::parse_json_bool(c.payload), c.value) << "payload: " << c.payload;
    }
}

// Reads the flag under its mutex so the read cannot race with writes from event handlers.
bool flag_value(const shell::ShellApp& app) {
    auto& flag = shell::get_state<SearchEnabledFlag>(app);
    std::lock_guard lock(flag->mutex);
    return flag->value;
}

// With no search window, true stores the flag and logs two lines. The string "true" is a JSON
// string, not a boolean, so nothing is printed for it. False still logs the cleanup line although
// there is nothing to close.
TEST(SearchEvents, EnabledFromThePageStoresTheFlagAndCleansUpOnFalse) {
    auto p = make_program();
    std::string on, off_without_window, ignored;
    run_scenario(p, [&] {
        testing::internal::CaptureStdout();
        ASSERT_TRUE(shell::emit_event(p.app, kestro_lib::kSearchEnabledEvent, true));
        on = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(flag_value(p.app));

        testing::internal::CaptureStdout();
        // This payload is serialised as a JSON string, which parse_json_bool rejects.
        ASSERT_TRUE(shell::emit_event(p.app, kestro_lib::kSearchEnabledEvent, "true"));
        ignored = testing::internal::GetCapturedStdout();

        testing::internal::CaptureStdout();
        ASSERT_TRUE(shell::emit_event(p.app, kestro_lib::kSearchEnabledEvent, false));
        off_without_window = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(flag_value(p.app));
    });
    EXPECT_EQ(lines_of(on),
              (std::vector<std::string>{"🔍 Event received: search-window-enabled = true",
                                        "🔍 Search window state updated to true"}));
    EXPECT_EQ(ignored, "");
    EXPECT_EQ(lines_of(off_without_window),
              (std::vector<std::string>{"🔍 Event received: search-window-enabled = false",
                                        "🔍 Search window state updated to false",
                                        "🔍 Search disabled, cleaning up search window"}));
}

// The window is built on the main thread before disabling. The close is polled with eventually
// because it may finish after emit_event has returned.
TEST(SearchEvents, FalseClosesAnExistingSearchWindow) {
    auto p = make_program();
    std::string out;
    run_scenario(p, [&] {
        on_main(p.app, [&] {
            ASSERT_TRUE(shell::build_webview_window(
                p.app,
                shell::ShellWindowBuilder("search", "http://127.0.0.1:3410/desktop/search")));
        });
        testing::internal::CaptureStdout();
        ASSERT_TRUE(shell::emit_event(p.app, kestro_lib::kSearchEnabledEvent, false));
        out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(kestro_test::eventually([&] { return p.fake->window("search")->closed; }));
    });
    // Only the last line is checked, since the earlier ones match the no-window case.
    EXPECT_EQ(lines_of(out).back(), "🔍 Search window closed and cleaned up");
}

// The request is sent twice, with null and then 42 as the payload. Without a window only the
// receipt is logged. With one, the listener announces "false", clears always-on-top and hides the
// window, but never closes it.
TEST(SearchEvents, CloseRequestHidesWithoutClosing) {
    auto p = make_program();
    std::string without, with;
    std::vector<std::string> opens;
    run_scenario(p, [&] {
        (void)shell::listen_event(p.app, kestro_lib::kSearchOpenEvent,
                                  [&](const shell::EventPayload& e) { opens.push_back(e.json); });
        testing::internal::CaptureStdout();
        ASSERT_TRUE(shell::emit_event(p.app, kestro_lib::kSearchCloseRequestedEvent, nullptr));
        without = testing::internal::GetCapturedStdout();

        on_main(p.app, [&] {
            shell::ShellWindowBuilder b("search", "http://127.0.0.1:3410/desktop/search");
            ASSERT_TRUE(shell::build_webview_window(p.app, std::move(b)));
        });
        // Clearing the log here leaves only the close request's own actions to compare.
        p.fake->clear_log();
        testing::internal::CaptureStdout();
        ASSERT_TRUE(shell::emit_event(p.app, kestro_lib::kSearchCloseRequestedEvent, 42));
        with = testing::internal::GetCapturedStdout();
    });
    EXPECT_EQ(lines_of(without),
              (std::vector<std::string>{"🔍 Event received: search-window-close-requested"}));
    EXPECT_EQ(lines_of(with),
              (std::vector<std::string>{"🔍 Event received: search-window-close-requested",
                                        "🔍 Search window closed via close request"}));
    // A single "false" shows that the first request, made with no window, emitted nothing.
    EXPECT_EQ(opens, (std::vector<std::string>{"false"}));
    EXPECT_EQ(kestro_test::window_actions(*p.fake),
              (std::vector<std::string>{"on_top search false", "hide search"}));
    EXPECT_FALSE(p.fake->window("search")->closed);
}

// An event aimed only at the search window does not reach the app-level listeners, so nothing is
// logged and the flag keeps its default of false.
TEST(SearchEvents, EventsToTheSearchWindowOnlyDoNotReachTheListeners) {
    auto p = make_program();
    run_scenario(p, [&] {
        testing::internal::CaptureStdout();
        ASSERT_TRUE(shell::emit_event_to(p.app, "search", kestro_lib::kSearchEnabledEvent, true));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(flag_value(p.app));
    });
}

TEST(SearchWindowEvents, FocusLossHidesAndClearsAlwaysOnTop) {
    auto p = make_program();
    std::vector<std::string> opens;
    run_scenario(p, [&] {
        (void)shell::listen_event(p.app, kestro_lib::kSearchOpenEvent,
                                  [&](const shell::EventPayload& e) { opens.push_back(e.json); });
        on_main(p.app, [&] {
            auto w = shell::build_webview_window(
                p.app, shell::ShellWindowBuilder("search", "http://127.0.0.1:3410/desktop/search"));
            ASSERT_TRUE(w);
            (void)shell::set_window_event_handler(*w, [h = *w](const shell::ShellWindowEvent& e) {
                kestro_lib::on_search_window_event(h, e);
            });
        });
        p.fake->clear_log();
        shell::ShellWindowEvent gained;
        gained.kind = shell::ShellWindowEvent::Kind::Focused;
        gained.focused = true;
        // Gaining focus must leave no window action.
        p.fake->window_event("search", gained);
        EXPECT_TRUE(kestro_test::window_actions(*p.fake).empty());
        shell::ShellWindowEvent lost = gained;
        lost.focused = false;
        p.fake->window_event("search", lost);
        // A close request of the search window is not intercepted.
        EXPECT_FALSE(p.fake->close_request("search"));
    });
    EXPECT_EQ(opens, (std::vector<std::string>{"false"}));
    const auto actions = kestro_test::window_actions(*p.fake);
    // Only the first two actions are checked; the refused close request may record more after
    // them.
    ASSERT_GE(actions.size(), 2u);
    EXPECT_EQ(actions[0], "on_top search false");
    EXPECT_EQ(actions[1], "hide search");
}

}  // namespace
