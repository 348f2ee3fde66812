/*
 * Tests the app's state registry, keyed by type. The first value registered for each type wins.
 * Lookups return a reference to that one stored value. A strict lookup of a missing type throws
 * `StateMissing` naming the type. Concurrent registrations yield a single winner. A missing-state
 * throw inside a main-thread handler ends the process with exit code 101.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/app.hpp"
#include "shell/menu.hpp"
#include "shell/os.hpp"
#include "test_app.hpp"

namespace gate_ns {
// `std::atomic` cannot be moved, so the move constructor is written out and leaves `busy` at its
// default. The separate namespace lets the tests check the type's qualified name in error text
// exactly.
struct SearchToggleGate {
    std::atomic<bool> busy{false};
    SearchToggleGate() = default;
    SearchToggleGate(SearchToggleGate&&) noexcept {}
};
}  // namespace gate_ns

namespace shell {
namespace {

using testing::make_test_app;

TEST(StateRegistry, KeepsTheFirstValueOfEachType) {
    auto t = make_test_app();
    EXPECT_TRUE(manage_state(t.app, 7));
    // A second value of the same type is refused, and 7 stays.
    EXPECT_FALSE(manage_state(t.app, 8));  // dropped
    EXPECT_TRUE(manage_state(t.app, std::string("text")));
    EXPECT_EQ(get_state<int>(t.app), 7);
    EXPECT_EQ(get_state<std::string>(t.app), "text");
    // The stored value is shared, not copied per lookup.
    get_state<int>(t.app) = 9;
    EXPECT_EQ(*try_get_state<int>(t.app), 9);
}

TEST(StateRegistry, StrictLookupOfAMissingTypeNamesIt) {
    auto t = make_test_app();
    // The lenient lookup returns nullptr for a missing type instead of throwing.
    EXPECT_EQ(try_get_state<gate_ns::SearchToggleGate>(t.app), nullptr);
    try {
        (void)get_state<gate_ns::SearchToggleGate>(t.app);
        FAIL() << "expected StateMissing";
    } catch (const StateMissing& e) {
        EXPECT_STREQ(e.what(), "state not managed for type gate_ns::SearchToggleGate");
    }
}

TEST(StateRegistry, ConcurrentRegistrationsOfOneTypeHaveOneWinner) {
    auto t = make_test_app();
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Each thread offers its own `long` value. Exactly one `manage_state` call must return
        // true, which `winners` counts atomically.
        threads.emplace_back([&, i] {
            if (manage_state(t.app, static_cast<long>(i))) ++winners;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(winners.load(), 1);
    EXPECT_NE(try_get_state<long>(t.app), nullptr);
}

TEST(StateRegistryDeathTest, MissingStateInAMainThreadHandlerEndsTheProgram) {
    // The threadsafe style runs the death test in a fresh process, which is needed here because
    // the app starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto t = make_test_app();
            set_menu_event_handler(t.app, [](const ShellApp& app, const MenuEventId&) {
                (void)get_state<gate_ns::SearchToggleGate>(app);
            });
            testing::run_in_loop(t.app, [&] { t.fake->menu_event("quick_search"); });
            exit_process(0);
        },
        ::testing::ExitedWithCode(101), "state not managed for type gate_ns::SearchToggleGate");
}

}  // namespace
}  // namespace shell
