#pragma once
// Plays a page's bridge calls against the fake backend and collects their answers, from whichever
// thread they come.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_shell/fake_backend.hpp"
#include "shell/app.hpp"

namespace shell::testing {

class PageReplies {
  public:
    std::function<void(bool ok, const std::string& json)> sink() {
        return [this](bool ok, const std::string& json) {
            std::lock_guard lock(mutex_);
            list_.push_back((ok ? "ok " : "err ") + json);
            changed_.notify_all();
        };
    }
    // The answers so far, after waiting (a little) for at least `count` of them.
    std::vector<std::string> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return list_.size() >= count; });
        return list_;
    }
    std::vector<std::string> list() {
        std::lock_guard lock(mutex_);
        return list_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> list_;
};

// What the page API sends for one call; `{}` (a null in nlohmann's eyes) stands for no arguments.
inline std::string call_body(const std::string& cmd, nlohmann::json args) {
    if (args.is_null()) args = nlohmann::json::object();
    return nlohmann::json{{"cmd", cmd}, {"args", std::move(args)}}.dump();
}

inline void page_call(fake::FakeBackend& fake, std::string_view label, const std::string& cmd,
                      nlohmann::json args, PageReplies& replies,
                      const std::string& url = "http://127.0.0.1:3410/") {
    fake.page_message(label, url, call_body(cmd, std::move(args)), replies.sink());
}

// Registers a page listener the way kestroDesktop.event.listen does.
inline void page_listen(fake::FakeBackend& fake, std::string_view label, const std::string& event,
                        std::uint64_t handler, PageReplies& replies,
                        nlohmann::json target = nullptr) {
    page_call(fake, label, "plugin:event|listen",
              {{"event", event}, {"target", std::move(target)}, {"handler", handler}}, replies);
}

// Runs the loop on this thread and `scenario` on a second one; the loop ends when it returns.
inline void play(const ShellApp& app, const std::function<void()>& scenario) {
    std::thread player;
    (void)detail::post_to_main(app, [&] {
        player = std::thread([&] {
            scenario();
            exit_app(app, 0);
        });
    });
    (void)run_app_returning(app, {});
    if (player.joinable()) player.join();
}

// Waits until the loop has run everything queued before this call.
inline void drain_loop(const ShellApp& app) {
    (void)run_on_main_thread_and_wait<int>(app, [] { return Result<int>(0); });
}

}  // namespace shell::testing
