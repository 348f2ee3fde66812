#pragma once
#include <future>
#include <memory>

namespace shell {

namespace detail {
// Posts to the loop; false when the loop has ended and nothing will run.
bool post_to_main(const ShellApp& app, std::function<void()> fn);
}  // namespace detail

template <class T>
Result<T> run_on_main_thread_and_wait(const ShellApp& app, std::function<Result<T>()> fn) {
    if (is_main_thread(app)) return fn();
    auto promise = std::make_shared<std::promise<Result<T>>>();
    auto future = promise->get_future();
    const bool posted = detail::post_to_main(app, [promise, fn = std::move(fn)]() mutable {
        try {
            promise->set_value(fn());
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    // Only the queued closure may own the promise: when the loop ends with it still queued, the
    // closure is dropped, the promise breaks and this wait ends instead of hanging.
    promise.reset();
    if (!posted) return make_error("the event loop is not running");
    try {
        return future.get();
    } catch (const std::future_error&) {
        return make_error("the event loop ended");
    }
}

}  // namespace shell
