#pragma once
// Bringing a window back after its web process ended: which page to load, and when to give up.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace shell::gtk {

// A page that ends the web process as soon as it loads must not make the window loop: after this
// many ends within this time the window stays as it is.
inline constexpr std::size_t kMaxCrashReloads = 3;
inline constexpr std::int64_t kCrashSpanMicros = 30'000'000;

// Records an end at `now_micros` (monotonic); true while the window may load its page again.
bool may_reload_after_crash(std::deque<std::int64_t>& ends, std::int64_t now_micros);

// The last committed page when it lies on the origin of the window's first page, else the root of
// that origin; empty when the first page has no origin to go back to.
std::string page_to_restore(std::string_view committed, std::string_view first_page);

}  // namespace shell::gtk
