/*
 * Process-level helpers over POSIX: a monotonic clock with elapsed-time arithmetic, UTF-8
 * validation used to filter environment variables, line output to stdout and stderr under one
 * shared lock, an exit that flushes first, and threads. A thread is a shared ThreadState.
 * start_thread gives the new thread its own reference, the body may store a result in it, and
 * join_thread_state waits once and reports whether the body threw.
 */
#include "shell/os.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>

namespace shell {

// CLOCK_MONOTONIC keeps differences undisturbed by wall-clock changes; an Instant means nothing
// alone, only against another one.
Instant now_instant() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Instant{static_cast<std::uint64_t>(ts.tv_sec), static_cast<std::uint32_t>(ts.tv_nsec)};
}

// Subtracts with a borrow. Since 5 s 900000000 ns and now 7 s 100000000 ns first give 2 s; the
// smaller nanos then borrow a second, giving 1 s 200000000 ns. A now earlier than since yields
// zero instead of wrapping the unsigned fields.
ElapsedTime instant_elapsed(Instant since, Instant now) {
    if (now.secs < since.secs || (now.secs == since.secs && now.nanos < since.nanos)) return {};
    ElapsedTime e{now.secs - since.secs, 0};
    if (now.nanos >= since.nanos) {
        e.nanos = now.nanos - since.nanos;
    } else {
        e.secs -= 1;
        e.nanos = 1'000'000'000u + now.nanos - since.nanos;
    }
    return e;
}

ElapsedTime instant_elapsed(Instant since) { return instant_elapsed(since, now_instant()); }

// Decodes each multi-byte sequence to its code point and checks it. Bytes C0 80 decode to 0, which
// is below the two-byte minimum 0x80, so they fail as overlong.
bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// An unset variable and one whose value is not valid UTF-8 both give nullopt, so callers cannot
// tell them apart.
std::optional<std::string> read_env_var(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    std::string value(v);
    if (!is_valid_utf8(value)) return std::nullopt;
    return value;
}

namespace {
std::mutex& output_mutex() {
    static std::mutex m;
    return m;
}

// The write, the newline and the flush all happen under one lock shared by both streams, so lines
// from different threads never interleave.
void write_line(FILE* f, std::string_view line) {
    std::lock_guard lock(output_mutex());
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
    std::fflush(f);
}
}  // namespace

void print_line(std::string_view line) { write_line(stdout, line); }
void print_error_line(std::string_view line) { write_line(stderr, line); }

// std::_Exit runs no atexit handlers or static destructors, so buffered output would be lost
// without these flushes.
void exit_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

namespace detail {

struct ThreadState {
    std::string name;
    std::function<void(ThreadState&)> body;
    pthread_t thread{};
    bool started = false;
    bool joined = false;
    bool failed = false;
    std::shared_ptr<void> result;

    // A handle dropped without a join leaves the thread to clean up after itself.
    ~ThreadState() {
        if (started && !joined) pthread_detach(thread);
    }
};

namespace {
// The argument is the heap-allocated shared_ptr from start_thread, adopted here and released on
// return, which keeps the state alive while the body runs. Exceptions are caught and recorded in
// failed, because one escaping a thread function would end the process.
void* thread_main(void* arg) {
    // The thread shares the state with its handle, which may be dropped while the body runs.
    std::unique_ptr<std::shared_ptr<ThreadState>> owner(
        static_cast<std::shared_ptr<ThreadState>*>(arg));
    ThreadState* s = owner->get();
    // Linux keeps at most 15 bytes of a thread name.
    pthread_setname_np(pthread_self(), s->name.substr(0, 15).c_str());
    try {
        s->body(*s);
    } catch (const std::exception& e) {
        s->failed = true;
        print_error_line("thread '" + s->name + "' failed: " + e.what());
    } catch (...) {
        s->failed = true;
        print_error_line("thread '" + s->name + "' failed");
    }
    return nullptr;
}
}  // namespace

// The stack size is raised to at least PTHREAD_STACK_MIN. The heap reference meant for the thread
// is freed here only when no thread was created. started is set only on success, so the destructor
// never detaches an unset handle.
Result<std::shared_ptr<ThreadState>> start_thread(std::string name, std::size_t stack_size,
                                                  std::function<void(ThreadState&)> body) {
    auto state = std::make_shared<ThreadState>();
    state->name = std::move(name);
    state->body = std::move(body);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, std::max<std::size_t>(stack_size, PTHREAD_STACK_MIN));
    auto* owner = new std::shared_ptr<ThreadState>(state);
    if (rc == 0) rc = pthread_create(&state->thread, &attr, thread_main, owner);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete owner;
        return make_error(std::strerror(rc));
    }
    state->started = true;
    return state;
}

// A second call does not join again and only reports the outcome; false means the body threw.
bool join_thread_state(ThreadState& state) {
    if (!state.joined) {
        pthread_join(state.thread, nullptr);
        state.joined = true;
    }
    return !state.failed;
}

void set_thread_result(ThreadState& state, std::shared_ptr<void> result) {
    state.result = std::move(result);
}

std::shared_ptr<void> thread_result(ThreadState& state) { return state.result; }

}  // namespace detail
}  // namespace shell
