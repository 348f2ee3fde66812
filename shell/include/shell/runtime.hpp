#pragma once
// The async runtime: tasks on a worker pool, a separate blocking pool, sleep and periodic timers.
#include <chrono>
#include <functional>

#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>

#include "shell/app.hpp"

namespace shell {

using Task = asio::awaitable<void>;
using Clock = std::chrono::steady_clock;

// Starts a task on the worker pool; nobody waits for it. An exception that escapes the task ends
// it with its message on standard error.
void spawn_task(const ShellApp& app, Task task);
// Runs `fn` on the blocking pool, never on the calling thread.
void run_on_blocking_pool(const ShellApp& app, std::function<void()> fn);

// Inside a task.
asio::awaitable<void> sleep(Clock::duration duration);

// Ticks at start, start + period, ...; an overdue tick completes at once and the next one stays on
// the original schedule.
class PeriodicTimer {
public:
    PeriodicTimer(Clock::time_point start, Clock::duration period)
        : next_(start), period_(period) {}
    asio::awaitable<void> tick();
    Clock::time_point next_deadline() const { return next_; }

private:
    Clock::time_point next_;
    Clock::duration period_;
};

inline PeriodicTimer periodic_timer(Clock::time_point start, Clock::duration period) {
    return PeriodicTimer(start, period);
}

}  // namespace shell
