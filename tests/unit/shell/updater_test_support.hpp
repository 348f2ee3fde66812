#pragma once
// Shared by the updater tests: the committed fixtures (a test-only key pair's public halves, a
// package and its signatures), base64, and running a task of the updater to its end.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/runtime.hpp"

namespace shell::testing {

// What this process holds open inside `folder`, named or not (an unnamed file shows as
// "folder/#inode (deleted)").
inline std::vector<std::string> open_files_in(const std::filesystem::path& folder) {
    std::vector<std::string> held;
    const std::string prefix = folder.string() + "/";
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const auto target = std::filesystem::read_symlink(fd.path(), error);
        if (!error && target.string().starts_with(prefix)) held.push_back(target.string());
    }
    return held;
}

inline std::string read_fixture(const std::string& name) {
    std::ifstream in(std::string(KESTRO_UPDATER_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string base64_encode(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += digits[(v >> s) & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

inline std::string base64_decode(const std::string& text) {
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (char c : text) {
        int d = -1;
        if (c >= 'A' && c <= 'Z') d = c - 'A';
        if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
        if (c >= '0' && c <= '9') d = c - '0' + 52;
        if (c == '+') d = 62;
        if (c == '/') d = 63;
        if (d < 0) continue;
        v = (v << 6) | static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((v >> bits) & 0xFF);
        }
    }
    return out;
}

// The n-th line (0-based) of a text, without its line break.
inline std::string line_of(const std::string& text, int n) {
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i <= n; ++i) std::getline(in, line);
    return line;
}

template <class T>
Task deliver(asio::awaitable<T> work, std::promise<T>* out) {
    out->set_value(co_await std::move(work));
}

// Runs `work` on the application's worker pool and waits for its result.
template <class T>
T run_task(const ShellApp& app, asio::awaitable<T> work) {
    std::promise<T> result;
    auto future = result.get_future();
    spawn_task(app, deliver(std::move(work), &result));
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the task did not end";
        std::abort();
    }
    return future.get();
}

}  // namespace shell::testing
