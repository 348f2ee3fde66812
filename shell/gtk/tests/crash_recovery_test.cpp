/*
 * Tests the crash-recovery helpers: which address to load again after the page's process ends, and
 * whether another reload is still allowed given the recent ends.
 */
#include "crash_recovery.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

// The committed page is kept only when its scheme, host and port all equal those of the first
// page; otherwise the first page's origin root is used. An empty committed page also falls back to
// the root. A first page with no usable origin gives an empty string.
TEST(PageToRestore, TheLastPageOnTheFirstPagesOriginElseItsRoot) {
    const struct {
        const char* committed;
        const char* first;
        const char* target;
    } cases[] = {
        {"http://127.0.0.1:3410/projects/a?x=1#y", "http://127.0.0.1:3410/",
         "http://127.0.0.1:3410/projects/a?x=1#y"},
        {"http://127.0.0.1:3410/", "http://127.0.0.1:3410/desktop/search",
         "http://127.0.0.1:3410/"},
        // Nothing committed yet: the first page itself may be what ends the process.
        {"", "http://127.0.0.1:3410/deep/redirect", "http://127.0.0.1:3410/"},
        {"http://127.0.0.1:3411/x", "http://127.0.0.1:3410/a", "http://127.0.0.1:3410/"},
        {"https://127.0.0.1:3410/x", "http://127.0.0.1:3410/a", "http://127.0.0.1:3410/"},
        {"file:///etc/hostname", "https://dash.example.test/x", "https://dash.example.test/"},
        {"about:srcdoc", "https://dash.example.test:8443/", "https://dash.example.test:8443/"},
        {"about:blank", "about:blank", ""},
        {"http://127.0.0.1:3410/", "not a url", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page_to_restore(c.committed, c.first), c.target)
            << c.committed << " / " << c.first;
    }
}

// Each allowed call is a step later than the one before, and the shared deque carries the record
// of ends from one call to the next.
TEST(CrashReloads, StopAfterAFewEndsInAShortTimeAndResumeLater) {
    std::deque<std::int64_t> ends;
    std::int64_t now = 1'000'000;
    for (std::size_t i = 0; i < kMaxCrashReloads; ++i) {
        EXPECT_TRUE(may_reload_after_crash(ends, now)) << i;
        now += 1'000'000;
    }
    // After the limit is reached, a refusal holds both at the same moment and just after it.
    EXPECT_FALSE(may_reload_after_crash(ends, now));
    EXPECT_FALSE(may_reload_after_crash(ends, now + 1));
    // Once the span has passed since the earlier ends, one more end is a new incident.
    EXPECT_TRUE(may_reload_after_crash(ends, now + kCrashSpanMicros + 1));
}

}  // namespace
}  // namespace shell::gtk
