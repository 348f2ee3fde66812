#include "load_retry.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace shell::gtk {
namespace {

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

TEST(LoadErrorPage, NamesTheAddressAndReasonAsTextAndLinksTheAddress) {
    const std::string page = load_error_page("http://127.0.0.1:3499/a?b=1&c=\"2\"#x",
                                             "Could not connect: <b>refused</b> & gone");
    EXPECT_NE(page.find("<code>http://127.0.0.1:3499/a?b=1&amp;c=&quot;2&quot;#x</code>"),
              std::string::npos);
    EXPECT_NE(page.find("href=\"http://127.0.0.1:3499/a?b=1&amp;c=&quot;2&quot;#x\""),
              std::string::npos);
    EXPECT_NE(page.find("Could not connect: &lt;b&gt;refused&lt;/b&gt; &amp; gone"),
              std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // Drawn on the window's see-through background, the page must paint its own.
    EXPECT_NE(page.find("html { background: #"), std::string::npos);
}

TEST(LoadErrorPage, AnAddressCannotEndTheLinkOrAddMarkup) {
    const std::string page =
        load_error_page("http://h/\"><script>alert(1)</script>", "x' onclick='y");
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("href=\"http://h/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">"),
              std::string::npos);
    EXPECT_EQ(page.find("x' onclick"), std::string::npos);
}

}  // namespace
}  // namespace shell::gtk
