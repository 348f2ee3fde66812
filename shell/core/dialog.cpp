// Modal dialogs: shown by the loop, awaited by the asking task.
#include "shell/dialog.hpp"

#include <memory>
#include <mutex>
#include <optional>

#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "app_core.hpp"

namespace shell {

namespace {

// The task's completion handler, taken out by whichever answer comes first.
template <class Handler>
class Answer {
  public:
    explicit Answer(Handler handler) : handler_(std::move(handler)) {}

    template <class Executor>
    void give(const std::weak_ptr<detail::AppCore>& core, const Executor& executor, bool ok) {
        std::optional<Handler> handler;
        {
            std::lock_guard lock(mutex_);
            if (!handler_) return;
            handler.emplace(std::move(*handler_));
            handler_.reset();
        }
        auto app = detail::lock_app(core);
        if (!app) {
            // The application is gone with its workers; see Runtime::resume.
            (void)new Handler(std::move(*handler));
            return;
        }
        // Resumed on its own executor, never inside the loop's callback.
        app.core().runtime.resume(executor, [h = std::make_shared<Handler>(std::move(*handler)),
                                             ok]() mutable { std::move (*h)(ok); });
    }

  private:
    std::mutex mutex_;
    std::optional<Handler> handler_;
};

}  // namespace

asio::awaitable<bool> show_message_dialog(const DialogService& dialogs, std::string title,
                                          std::string text, MessageKind kind,
                                          MessageButtons buttons) {
    const ShellApp app = dialogs.app;
    if (!app) co_return false;
    auto executor = co_await asio::this_coro::executor;
    auto initiation = [app, executor, title = std::move(title), text = std::move(text), kind,
                       buttons](auto handler) mutable {
        auto answer = std::make_shared<Answer<decltype(handler)>>(std::move(handler));
        // Weak: an open dialog must not keep the application alive.
        std::weak_ptr<detail::AppCore> weak = app.core_ptr();
        const bool posted =
            detail::post_to_main(app, [weak, executor, answer, title = std::move(title),
                                       text = std::move(text), kind, buttons] {
                auto core = weak.lock();
                if (!core) return;
                core->backend->show_dialog(
                    title, text, kind, buttons,
                    [weak, executor, answer](bool ok) { answer->give(weak, executor, ok); });
            });
        if (!posted) answer->give(weak, executor, false);
    };
    auto token = asio::use_awaitable_t<>();
    const bool ok = co_await asio::async_initiate<asio::use_awaitable_t<>, void(bool)>(
        std::move(initiation), token);
    co_return ok;
}

asio::awaitable<bool> ask_dialog(const DialogService& dialogs, std::string title, std::string text,
                                 MessageKind kind) {
    const bool ok = co_await show_message_dialog(dialogs, std::move(title), std::move(text), kind,
                                                 MessageButtons::OkCancel);
    co_return ok;
}

}  // namespace shell
