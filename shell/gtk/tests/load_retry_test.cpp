/*
 * Tests the retry policy after a failed load: the growing delays, the address to try again,
 * noticing that the network has come back, the limit on waiting for an answer, and the error page
 * shown meanwhile.
 */
#include "load_retry.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace shell::gtk {
namespace {

// The delay starts at two seconds and doubles with each attempt: attempt 4 gives 32, and attempt 5
// would give 64, so it is capped at 60. The largest unsigned attempt must still give 60, not an
// overflowed short delay.
TEST(LoadRetryDelay, GrowsFromAFewSecondsToAMinuteAndStaysThere) {
    const struct {
        unsigned attempt;
        long long seconds;
    } cases[] = {
        {0, 2},  {1, 4},  {2, 8},  {3, 16},  {4, 32},
        {5, 60}, {6, 60}, {7, 60}, {40, 60}, {std::numeric_limits<unsigned>::max(), 60},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(load_retry_delay(c.attempt).count(), c.seconds) << c.attempt;
    }
}

// A failed address with an http or https scheme, in any case, is tried again. Otherwise the last
// loaded page is used if it is a web address, and failing that the first page. An empty or
// unknown-scheme address follows the same fallback.
TEST(RetryAddress, AWebAddressAgainElseTheLastWebPageElseTheFirstPage) {
    const struct {
        const char* failed;
        const char* last_loaded;
        const char* first;
        const char* retry;
    } cases[] = {
        {"http://127.0.0.1:3410/a?b#c", "http://127.0.0.1:3410/x", "http://127.0.0.1:3410/",
         "http://127.0.0.1:3410/a?b#c"},
        {"HTTPS://dash.example.test/", "", "https://dash.example.test/",
         "HTTPS://dash.example.test/"},
        // A revoked blob fails for ever: back to the last page that loaded.
        {"blob:http://127.0.0.1:3410/0d6e2c1a", "http://127.0.0.1:3410/projects/a",
         "http://127.0.0.1:3410/", "http://127.0.0.1:3410/projects/a"},
        {"data:text/html;base64,%%%", "", "http://127.0.0.1:3410/desktop/search",
         "http://127.0.0.1:3410/desktop/search"},
        // The last page was itself no web page: the window's first page.
        {"blob:http://127.0.0.1:3410/1", "blob:http://127.0.0.1:3410/0", "http://127.0.0.1:3410/",
         "http://127.0.0.1:3410/"},
        {"about:srcdoc", "", "http://127.0.0.1:3410/", "http://127.0.0.1:3410/"},
        {"", "http://127.0.0.1:3410/p", "http://127.0.0.1:3410/", "http://127.0.0.1:3410/p"},
        {"httpx://127.0.0.1:3410/", "", "http://127.0.0.1:3410/", "http://127.0.0.1:3410/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(retry_address(c.failed, c.last_loaded, c.first), c.retry) << c.failed;
    }
}

TEST(NetworkReturned, OnlyWhenTheNetworkComesBackFromBeingAway) {
    const struct {
        bool was_available;
        bool available;
        bool returned;
    } cases[] = {
        {false, true, true},
        // Routes changing on a network that stays up.
        {true, true, false},
        {true, false, false},
        {false, false, false},
    };
    for (const auto& c : cases) {
        bool was = c.was_available;
        EXPECT_EQ(network_returned(was, c.available), c.returned)
            << c.was_available << " -> " << c.available;
        // network_returned takes the previous state by reference and stores the new one, which
        // this expectation checks.
        EXPECT_EQ(was, c.available);
    }
}

// Only a change from unavailable to available counts, so any run of available reports triggers
// nothing. One drop followed by a return counts exactly once.
TEST(NetworkReturned, RoutesFlappingOnAnAvailableNetworkNeverCount) {
    bool was = true;
    int returns = 0;
    for (int i = 0; i < 100; ++i) returns += network_returned(was, true) ? 1 : 0;
    EXPECT_EQ(returns, 0);
    EXPECT_FALSE(network_returned(was, false));
    EXPECT_TRUE(network_returned(was, true));
    EXPECT_FALSE(network_returned(was, true));
}

// Only a plain decimal from 1 to 60 shortens the minute. Zero, negatives, suffixes, leading
// spaces, fractions, values above 60 and numbers too large to parse all keep the default.
TEST(AnswerLimit, AMinuteUnlessShortenedByAWholeNumberOfSeconds) {
    const struct {
        const char* setting;
        long long seconds;
    } cases[] = {
        {nullptr, 60},
        {"", 60},
        {"3", 3},
        {"60", 60},
        {"61", 60},
        {"0", 60},
        {"-3", 60},
        {"3s", 60},
        {" 3", 60},
        {"2.5", 60},
        {"99999999999999999999", 60},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answer_limit(c.setting).count(), c.seconds) << (c.setting ? c.setting : "unset");
    }
}

// The address and the reason are both HTML-escaped, in the text and in the href: & becomes &amp;,
// a double quote &quot;, and angle brackets &lt; and &gt;.
TEST(LoadErrorPage, NamesTheAddressAndReasonAsTextAndLinksTheAddress) {
    const std::string page = load_error_page("http://127.0.0.1:3499/a?b=1&c=\"2\"#x",
                                             "Could not connect: <b>refused</b> & gone",
                                             "http://127.0.0.1:3499/a?b=1&c=\"2\"#x");
    EXPECT_NE(page.find("<code>http://127.0.0.1:3499/a?b=1&amp;c=&quot;2&quot;#x</code>"),
              std::string::npos);
    EXPECT_NE(page.find("href=\"http://127.0.0.1:3499/a?b=1&amp;c=&quot;2&quot;#x\""),
              std::string::npos);
    EXPECT_NE(page.find("Could not connect: &lt;b&gt;refused&lt;/b&gt; &amp; gone"),
              std::string::npos);
    // No markup from the reason survives unescaped.
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // Drawn on the window's see-through background, the page must paint its own.
    EXPECT_NE(page.find("html { background: #"), std::string::npos);
}

TEST(LoadErrorPage, AnAddressCannotEndTheLinkOrAddMarkup) {
    const std::string page =
        load_error_page("http://h/\"><script>alert(1)</script>", "x' onclick='y",
                        "http://h/\"><script>alert(1)</script>");
    // A quote in the address can neither end the href attribute nor open a script element.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("href=\"http://h/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">"),
              std::string::npos);
    // This text does not appear as given, which shows that single quotes are escaped too.
    EXPECT_EQ(page.find("x' onclick"), std::string::npos);
}

// The page shows the failed address, but its link points to the address to retry and never to the
// blob.
TEST(LoadErrorPage, ShowsTheFailedAddressAndLinksTheOneToTry) {
    const std::string page = load_error_page("blob:http://127.0.0.1:3410/0d6e", "gone",
                                             "http://127.0.0.1:3410/projects/a");
    EXPECT_NE(page.find("<code>blob:http://127.0.0.1:3410/0d6e</code>"), std::string::npos);
    EXPECT_NE(page.find("href=\"http://127.0.0.1:3410/projects/a\""), std::string::npos);
    EXPECT_EQ(page.find("href=\"blob:"), std::string::npos);
}

}  // namespace
}  // namespace shell::gtk
