#pragma once
// The few operating-system services the program uses directly.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

// A monotonic clock reading.
struct Instant {
    std::uint64_t secs = 0;
    std::uint32_t nanos = 0;
};

struct ElapsedTime {
    std::uint64_t secs = 0;
    std::uint32_t nanos = 0;
};

Instant now_instant();
// Zero when the clock reads earlier than `since`.
ElapsedTime instant_elapsed(Instant since, Instant now);
ElapsedTime instant_elapsed(Instant since);

// Absent when unset or not valid UTF-8.
std::optional<std::string> read_env_var(const char* name);
bool is_valid_utf8(std::string_view text);

// One line each; a lost line (closed pipe) is ignored.
void print_line(std::string_view line);
void print_error_line(std::string_view line);

[[noreturn]] void exit_process(int status);

// A joinable OS thread with a chosen name and stack size. join() yields the body's result, or
// nothing when the body ended abnormally (an exception escaped; its report went to stderr).
template <class T>
class JoinHandle;

namespace detail {
struct ThreadState;
Result<std::shared_ptr<ThreadState>> start_thread(std::string name, std::size_t stack_size,
                                                  std::function<void(ThreadState&)> body);
bool join_thread_state(ThreadState& state);  // false when the body failed
void set_thread_result(ThreadState& state, std::shared_ptr<void> result);
std::shared_ptr<void> thread_result(ThreadState& state);
}  // namespace detail

template <class T>
class JoinHandle {
public:
    explicit JoinHandle(std::shared_ptr<detail::ThreadState> s) : state_(std::move(s)) {}
    std::optional<T> join() {
        if (!detail::join_thread_state(*state_)) return std::nullopt;
        auto p = std::static_pointer_cast<T>(detail::thread_result(*state_));
        return std::move(*p);
    }

private:
    std::shared_ptr<detail::ThreadState> state_;
};

template <class T>
Result<JoinHandle<T>> spawn_thread(std::string name, std::size_t stack_size,
                                   std::function<T()> body) {
    auto started = detail::start_thread(
        std::move(name), stack_size, [body = std::move(body)](detail::ThreadState& s) {
            detail::set_thread_result(s, std::make_shared<T>(body()));
        });
    if (!started) return started.error();
    return JoinHandle<T>(std::move(started.value()));
}

template <class T>
std::optional<T> join_thread(JoinHandle<T>& handle) {
    return handle.join();
}

}  // namespace shell
