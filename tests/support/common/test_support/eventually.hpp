#pragma once
// Polling for what another thread (the loop, a task, a worker) finishes, for every unit test.
#include <chrono>
#include <thread>

namespace kestro_test {

// True once `condition` holds, false if it still does not after `timeout`.
template <class F>
bool eventually(F condition, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return static_cast<bool>(condition());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace kestro_test
