/*
 * Exercises the shell's task runtime: a periodic timer that releases overdue ticks at once while
 * keeping its fixed schedule, sleep's lower bound, and blocking-pool jobs that never run inside
 * the call that queues them. Each test spawns a coroutine or job on a test app, which reports back
 * through a `std::promise`. The test thread waits on the matching future for at most 5 s, so a
 * hung runtime fails instead of blocking.
 */
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/runtime.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

using namespace std::chrono_literals;
using testing::make_test_app;

// Index-aligned records per tick: when it arrived, and the deadline the timer reported right after
// it.
struct Ticks {
    std::vector<Clock::time_point> at;
    std::vector<Clock::time_point> next;
};

// The promise is owned by the test, which waits on its future, so the pointer outlives the task.
Task tick_five_times(PeriodicTimer timer, std::promise<Ticks>* done) {
    Ticks ticks;
    for (int i = 0; i < 5; ++i) {
        co_await timer.tick();
        ticks.at.push_back(Clock::now());
        ticks.next.push_back(timer.next_deadline());
    }
    done->set_value(ticks);
}

TEST(Runtime, OverdueTicksComeBackToBackAndTheScheduleIsKept) {
    auto t = make_test_app();
    constexpr auto period = 200ms;
    const auto began = Clock::now();
    // Tick `i` is due at `start + i * period`. The fifth tick is due at `start + 800ms`, which is
    // 100 ms after `began`.
    const auto start = began - 700ms;  // ticks at -700, -500, -300, -100 are overdue
    std::promise<Ticks> done;
    auto result = done.get_future();
    spawn_task(t.app, tick_five_times(periodic_timer(start, period), &done));
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    const auto ticks = result.get();
    // Overdue ticks fire back to back, well within 80 ms of starting, rather than each waiting a
    // period.
    for (int i = 0; i < 4; ++i) EXPECT_LT(ticks.at[i] - began, 80ms) << "tick " << i;
    EXPECT_GE(ticks.at[4], start + 4 * period);  // the first tick that is not overdue waits
    EXPECT_LT(ticks.at[4], start + 4 * period + 150ms);
    // The schedule stays anchored to `start`: after tick `i` the next deadline is `start + (i + 1)
    // * 200ms`, not 200 ms after the late arrival.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ticks.next[i], start + (i + 1) * period);
}

Task sleep_then_report(std::promise<Clock::duration>* done) {
    const auto before = Clock::now();
    co_await sleep(60ms);
    done->set_value(Clock::now() - before);
}

TEST(Runtime, SleepWaitsAtLeastItsDuration) {
    auto t = make_test_app();
    std::promise<Clock::duration> done;
    auto slept = done.get_future();
    spawn_task(t.app, sleep_then_report(&done));
    ASSERT_EQ(slept.wait_for(5s), std::future_status::ready);
    EXPECT_GE(slept.get(), 60ms);
}

// Each thread has its own copy. It is true only on the thread that makes the call and only during
// that call, so a job run inline would read true.
thread_local bool inside_call = false;

TEST(Runtime, BlockingWorkNeverRunsInsideTheCall) {
    auto t = make_test_app();
    std::promise<bool> outer_inline, nested_inline;
    inside_call = true;
    run_on_blocking_pool(t.app, [&] {
        outer_inline.set_value(inside_call);
        // Also from the pool itself: handed over, not run inline.
        inside_call = true;
        run_on_blocking_pool(t.app, [&] { nested_inline.set_value(inside_call); });
        inside_call = false;
    });
    inside_call = false;
    auto outer = outer_inline.get_future(), nested = nested_inline.get_future();
    ASSERT_EQ(outer.wait_for(5s), std::future_status::ready);
    ASSERT_EQ(nested.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(outer.get());
    EXPECT_FALSE(nested.get());
}

}  // namespace
}  // namespace shell
