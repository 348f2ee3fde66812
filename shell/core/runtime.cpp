// The async runtime: a worker pool for tasks, a separate pool for blocking work, timers.
#include "shell/runtime.hpp"

#include <algorithm>
#include <exception>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "app_core.hpp"
#include "shell/os.hpp"

namespace shell {

namespace detail {

namespace {
constexpr std::size_t kBlockingThreads = 6;

std::size_t worker_threads() {
    // hardware_concurrency may report 0 when it cannot tell; the floor keeps at least two workers.
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

// Joining a pool from one of its own threads cannot work; such a pool is joined elsewhere.
void dispose(std::unique_ptr<asio::thread_pool> pool) {
    if (!pool) return;
    // Stopping first makes pending work be abandoned, so the join in the destructor returns.
    pool->stop();
    // Destroying a pool joins its threads, and a thread cannot join itself; a detached thread
    // takes ownership and does the join.
    if (pool->get_executor().running_in_this_thread()) {
        std::thread([p = std::move(pool)]() mutable { p.reset(); }).detach();
        return;
    }
    pool.reset();
}
}  // namespace

Runtime::Runtime()
    : workers(std::make_unique<asio::thread_pool>(worker_threads())),
      blocking(std::make_unique<asio::thread_pool>(kBlockingThreads)) {}

Runtime::~Runtime() {
    shutdown();
}

void Runtime::shutdown() {
    // The pools are taken out under the lock but disposed outside it: a task still running during
    // the join may call spawn_task, which locks the same mutex. A second shutdown finds null
    // pointers and does nothing.
    std::unique_ptr<asio::thread_pool> w, b;
    {
        std::lock_guard lock(mutex);
        w = std::move(workers);
        b = std::move(blocking);
    }
    dispose(std::move(w));
    dispose(std::move(b));
}

}  // namespace detail

void spawn_task(const ShellApp& app, Task task) {
    auto& runtime = app.core().runtime;
    // The lock is held through the spawn so shutdown cannot destroy the pool between the null
    // check and the co_spawn.
    std::lock_guard lock(runtime.mutex);
    if (!runtime.workers) return;  // the loop has ended; nothing runs any more
    // A task's failure is only printed; it never reaches the caller, who has already returned.
    asio::co_spawn(runtime.workers->get_executor(), std::move(task), [](std::exception_ptr error) {
        if (!error) return;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            print_error_line(e.what());
        } catch (...) {
            print_error_line("a task failed with an unknown exception");
        }
    });
}

void run_on_blocking_pool(const ShellApp& app, std::function<void()> fn) {
    auto& runtime = app.core().runtime;
    std::lock_guard lock(runtime.mutex);
    if (!runtime.blocking) return;
    asio::post(runtime.blocking->get_executor(), [fn = std::move(fn)] {
        try {
            fn();
        } catch (const std::exception& e) {
            print_error_line(e.what());
        } catch (...) {
            print_error_line("blocking work failed with an unknown exception");
        }
    });
}

asio::awaitable<void> sleep(Clock::duration duration) {
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

asio::awaitable<void> PeriodicTimer::tick() {
    // Deadlines step by period from the previous deadline, not from now, so ticks do not drift.
    // With period 100 ms, next_ at 100 and now 350, the ticks for 100, 200 and 300 return at once
    // and the next one waits until 400.
    if (Clock::now() < next_) {
        asio::steady_timer timer(co_await asio::this_coro::executor, next_);
        co_await timer.async_wait(asio::use_awaitable);
    }
    next_ += period_;
}

}  // namespace shell
