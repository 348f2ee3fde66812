#pragma once
// Runs blocking work on the runtime's blocking pool and resumes the awaiting task on its own
// executor, so that a slow network call or disk write does not hold a worker thread.
#include <functional>
#include <memory>
#include <optional>

#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "app_core.hpp"
#include "shell/runtime.hpp"

namespace shell::detail {

// Temporaries inside a co_await expression are named locals here: GCC 12 destroys some of them
// twice.
template <class T>
asio::awaitable<T> on_blocking_pool(ShellApp app, std::function<T()> fn) {
    auto executor = co_await asio::this_coro::executor;
    auto initiation = [app = std::move(app), fn = std::move(fn), executor](auto handler) mutable {
        // The pool takes copyable work; the completion handler is move-only.
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        run_on_blocking_pool(app, [app, fn = std::move(fn), shared, executor] {
            auto result = std::make_shared<std::optional<T>>(fn());
            app.core().runtime.resume(executor, [shared, result] {
                auto& complete = *shared;
                std::move(complete)(std::move(**result));
            });
        });
    };
    auto token = asio::use_awaitable_t<>();
    T result = co_await asio::async_initiate<asio::use_awaitable_t<>, void(T)>(
        std::move(initiation), token);
    co_return result;
}

}  // namespace shell::detail
