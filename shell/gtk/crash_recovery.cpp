/*
 * Decides whether a window whose web process ended may reload, and which URL it then loads. Recent
 * end times live in the caller's deque. A reload target never leaves the origin of the window's
 * first page.
 */
#include "crash_recovery.hpp"

#include "url/origin.hpp"
#include "url/url.hpp"

namespace shell::gtk {

bool may_reload_after_crash(std::deque<std::int64_t>& ends, std::int64_t now_micros) {
    while (!ends.empty() && now_micros - ends.front() >= kCrashSpanMicros) ends.pop_front();
    ends.push_back(now_micros);
    // Ends older than the span are dropped first. For example, ends at 0, 5 and 10 seconds allow
    // reloads, but a fourth at 12 seconds makes the size 4 and returns false.
    return ends.size() <= kMaxCrashReloads;
}

std::string page_to_restore(std::string_view committed, std::string_view first_page) {
    const auto first = kurl::parse_url(first_page);
    if (!first) return {};
    const auto home = kurl::url_origin(*first);
    const std::string root = kurl::serialize_origin(home);
    if (root == "null") return {};
    if (const auto page = kurl::parse_url(committed)) {
        if (kurl::same_origin(kurl::url_origin(*page), home)) return page->href();
    }
    return root + "/";
}

}  // namespace shell::gtk
