/*
 * Exercises request_search_toggle in four situations. With search disabled, it shows the main
 * window. With search enabled, it runs a create, hide, show cycle. If the flag turns off while the
 * window is being built, the new window is closed. A gate lets only one toggle run at a time.
 * Helpers write the SearchEnabledFlag under its mutex and read the SearchToggleGate's atomic. They
 * also record each "search-window-open" payload with a snapshot of the fake's actions, which shows
 * whether the event came before or after a window change. A toggle counts as ended once the gate
 * is free again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "program_fixture.hpp"
#include "search/search_events.hpp"
#include "search/search_toggle.hpp"
#include "shell/events.hpp"
#include "shell/window.hpp"

namespace {

using kestro_lib::SearchEnabledFlag;
using kestro_lib::SearchToggleGate;
using kestro_test::eventually;
using kestro_test::lines_of;
using kestro_test::make_program;
using kestro_test::on_main;
using kestro_test::Program;
using kestro_test::run_scenario;

void set_enabled(const shell::ShellApp& app, bool value) {
    auto& flag = shell::get_state<SearchEnabledFlag>(app);
    std::lock_guard lock(flag->mutex);
    flag->value = value;
}

// The gate holds a pointer to an atomic bool that stays set while a toggle runs.
bool gate_taken(const shell::ShellApp& app) {
    return shell::get_state<SearchToggleGate>(app).running->load();
}

// Requests a toggle from the main thread and waits until it has ended.
void toggle(const Program& p) {
    on_main(p.app, [&] {
        kestro_lib::request_search_toggle(p.app, shell::get_state<SearchEnabledFlag>(p.app));
    });
    // eventually polls until the gate clears, which marks the end of the toggle.
    ASSERT_TRUE(eventually([&] { return !gate_taken(p.app); }));
}

// Records each "search-window-open" with the actions the fake had seen at that moment.
struct OpenEvents {
    // The mutex serialises appends to seen from the listener callback.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::vector<std::string>>> seen;
    void listen(const Program& p) {
        (void)shell::listen_event(p.app, kestro_lib::kSearchOpenEvent,
                                  [this, fake = p.fake](const shell::EventPayload& e) {
                                      std::lock_guard lock(mutex);
                                      // The action snapshot taken at delivery shows what the
                                      // window had done before the event.
                                      seen.emplace_back(e.json, kestro_test::window_actions(*fake));
                                  });
    }
};

// With the flag at its default of false, the toggle prints three lines, shows and focuses "main",
// and emits no open event.
TEST(SearchToggle, DisabledShowsMainAndEmitsNothing) {
    auto p = make_program();
    OpenEvents events;
    testing::internal::CaptureStdout();
    run_scenario(p, [&] {
        events.listen(p);
        p.fake->clear_log();
        toggle(p);
    });
    EXPECT_EQ(lines_of(testing::internal::GetCapturedStdout()),
              (std::vector<std::string>{"🔍 === TOGGLE_SEARCH_WINDOW CALLED ===",
                                        "🔍 Current search window state from lock: false",
                                        "❌ Search window disabled, showing main window instead"}));
    EXPECT_EQ(kestro_test::window_actions(*p.fake),
              (std::vector<std::string>{"show main", "focus main"}));
    EXPECT_TRUE(events.seen.empty());
}

// Three toggles in a row create the window, hide it, then show it again. The default cursor places
// it on the main monitor at 280,190, which is 640-360 and 400-225+15.
TEST(SearchToggle, CreatesThenHidesThenShowsAgain) {
    auto p = make_program();
    OpenEvents events;
    std::string first, second, third;
    run_scenario(p, [&] {
        events.listen(p);
        set_enabled(p.app, true);
        p.fake->clear_log();
        testing::internal::CaptureStdout();
        toggle(p);
        first = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        toggle(p);
        second = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        toggle(p);
        third = testing::internal::GetCapturedStdout();
    });
    EXPECT_EQ(lines_of(first),
              (std::vector<std::string>{"🔍 === TOGGLE_SEARCH_WINDOW CALLED ===",
                                        "🔍 Current search window state from lock: true",
                                        "✅ Search window enabled, proceeding with search toggle",
                                        "🔍 Looking for existing search window...",
                                        "🔍 Search window doesn't exist, creating it now..."}));
    EXPECT_EQ(lines_of(second),
              (std::vector<std::string>{"🔍 === TOGGLE_SEARCH_WINDOW CALLED ===",
                                        "🔍 Current search window state from lock: true",
                                        "✅ Search window enabled, proceeding with search toggle",
                                        "🔍 Looking for existing search window...",
                                        "🔍 Found existing search window",
                                        "🔍 Search window is visible, hiding it"}));
    EXPECT_EQ(lines_of(third).back(), "🔍 Search window is hidden, showing it");

    const auto search = p.fake->window("search");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->options.url, "http://127.0.0.1:3410/desktop/search");
    EXPECT_EQ(search->options.title, "Kestro Search");
    EXPECT_FALSE(search->options.resizable);
    EXPECT_FALSE(search->options.visible);
    EXPECT_FALSE(search->options.shadow);
    EXPECT_EQ(search->options.inner_size.width, 720);
    EXPECT_EQ(search->options.inner_size.height, 450);

    const std::vector<std::string> shown = {"create search http://127.0.0.1:3410/desktop/search",
                                            "center search",
                                            "on_top search true",
                                            "position search 280 190",
                                            "show search",
                                            "focus search"};
    // The "true" snapshot already ends with focus, so the event follows the show. The "false"
    // snapshot lacks "hide search", so the announcement comes first.
    ASSERT_EQ(events.seen.size(), 3u);
    EXPECT_EQ(events.seen[0].first, "true");
    EXPECT_EQ(events.seen[0].second, shown);
    // Hiding announces false before the window goes.
    EXPECT_EQ(events.seen[1].first, "false");
    EXPECT_EQ(events.seen[1].second, shown);
    EXPECT_EQ(events.seen[2].first, "true");
    const auto actions = kestro_test::window_actions(*p.fake);
    // The last five actions are the second toggle's hide and the third toggle's reshow, with no
    // second "create".
    const std::vector<std::string> tail(actions.end() - 5, actions.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"hide search", "on_top search true",
                                        "position search 280 190", "show search", "focus search"}));
}

// The main loop is blocked while the toggle is requested and the flag is then switched off. Once
// released, the toggle must close the window it built and emit no open event.
TEST(SearchToggle, SwitchedOffDuringTheBuildClosesTheNewWindow) {
    auto p = make_program();
    OpenEvents events;
    run_scenario(p, [&] {
        events.listen(p);
        set_enabled(p.app, true);
        // Hold the loop so that the toggle waits for its window to be built.
        std::promise<void> release;
        auto released = release.get_future().share();
        std::promise<void> holding;
        // The task signals through holding that the loop is now blocked. It then waits on the
        // shared future, which it holds by value so the copy stays valid.
        shell::run_on_main_thread(p.app, [released, &holding] {
            holding.set_value();
            released.wait();
        });
        holding.get_future().wait();
        kestro_lib::request_search_toggle(p.app, shell::get_state<SearchEnabledFlag>(p.app));
        // The sleep lets the toggle read the flag as true before it is switched off; otherwise no
        // window would be built and the later window("search") dereference would fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        set_enabled(p.app, false);
        release.set_value();
        ASSERT_TRUE(eventually([&] { return !gate_taken(p.app); }));
        ASSERT_TRUE(eventually([&] { return p.fake->window("search")->closed; }));
    });
    EXPECT_TRUE(events.seen.empty());
}

// Showing "main" fails while the loop is blocked, and three threads request a toggle at once. Only
// one toggle runs, its error goes to stderr, and the gate is freed afterwards.
TEST(SearchToggle, GateLetsOneToggleRunAndIsFreeAfterAFailure) {
    auto p = make_program();
    std::string out, err;
    run_scenario(p, [&] {
        p.fake->fail("show", "main", "boom");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::promise<void> release;
        auto released = release.get_future().share();
        std::promise<void> holding;
        shell::run_on_main_thread(p.app, [released, &holding] {
            holding.set_value();
            released.wait();
        });
        holding.get_future().wait();
        const auto flag = shell::get_state<SearchEnabledFlag>(p.app);
        std::vector<std::thread> requesters;
        for (int i = 0; i < 3; ++i) {
            requesters.emplace_back([&] { kestro_lib::request_search_toggle(p.app, flag); });
        }
        for (auto& t : requesters) t.join();
        // The toggle that took the gate cannot finish while the loop is held, so the gate is still
        // set.
        EXPECT_TRUE(gate_taken(p.app));
        release.set_value();
        ASSERT_TRUE(eventually([&] { return !gate_taken(p.app); }));
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        // A later request starts a new toggle.
        p.fake->clear_failures();
        // With failures cleared, this toggle shows "main", which the visibility check below relies
        // on.
        toggle(p);
    });
    const auto lines = lines_of(out);
    // The output was read before the later toggle, so exactly one "CALLED" line means the other
    // two requests were turned away.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "🔍 === TOGGLE_SEARCH_WINDOW CALLED ==="), 1);
    EXPECT_EQ(err, "Failed to toggle search: boom\n");
    EXPECT_TRUE(p.fake->window("main")->visible);
}

}  // namespace
