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

// The task's completion handler, taken out by the first answer. A dialog dropped unanswered (a
// backend that frees it, or the post that would show it, with the loop's end) answers "closed" as
// it goes: destroying the handler would destroy the waiting task where it stands, never resumed.
template <class Handler, class Executor>
class Answer {
  public:
    Answer(Handler handler, std::weak_ptr<detail::AppCore> core, Executor executor)
        : core_(std::move(core)), executor_(std::move(executor)), handler_(std::move(handler)) {}
    Answer(Answer&& other)
        : core_(other.core_), executor_(other.executor_), handler_(other.take()) {}
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    Answer& operator=(Answer&&) = delete;
    ~Answer() { give(false); }

    void give(bool ok) {
        auto handler = take();
        if (!handler) return;
        auto app = detail::lock_app(core_);
        if (!app) {
            // The application is gone with its workers; see Runtime::resume.
            (void)new Handler(std::move(*handler));
            return;
        }
        // Resumed on its own executor, never inside the loop's callback.
        app.core().runtime.resume(executor_, [h = std::make_shared<Handler>(std::move(*handler)),
                                              ok]() mutable { std::move (*h)(ok); });
    }

  private:
    std::optional<Handler> take() {
        std::lock_guard lock(mutex_);
        std::optional<Handler> handler(std::move(handler_));
        handler_.reset();
        return handler;
    }

    std::weak_ptr<detail::AppCore> core_;
    Executor executor_;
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
        // Weak: an open dialog must not keep the application alive.
        std::weak_ptr<detail::AppCore> weak = app.core_ptr();
        auto answer = std::make_shared<Answer<decltype(handler), decltype(executor)>>(
            std::move(handler), weak, executor);
        const bool posted = detail::post_to_main(
            app, [weak, answer, title = std::move(title), text = std::move(text), kind, buttons] {
                auto core = weak.lock();
                if (!core) return;
                core->backend->show_dialog(title, text, kind, buttons,
                                           [answer](bool ok) { answer->give(ok); });
            });
        if (!posted) answer->give(false);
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
