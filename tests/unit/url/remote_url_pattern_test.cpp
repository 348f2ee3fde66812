#include <gtest/gtest.h>

#include <string>

#include "url/remote_url_pattern.hpp"
#include "url/url.hpp"

namespace {

constexpr const char* kLocal = "http://127.0.0.1:3410/**";
constexpr const char* kProduction = "https://app.kestro.io/**";

struct Decision {
    const char* pattern;
    const char* url;
    bool admitted;
    friend void PrintTo(const Decision& d, std::ostream* os) {
        *os << d.pattern << " vs " << d.url;
    }
};

class RemotePatternDecision : public testing::TestWithParam<Decision> {};

TEST_P(RemotePatternDecision, AdmitsExactlyTheIntendedOrigins) {
    const auto& d = GetParam();
    auto pattern = kurl::parse_remote_url_pattern(d.pattern);
    ASSERT_TRUE(pattern) << pattern.error();
    auto url = kurl::parse_url(d.url);
    ASSERT_TRUE(url) << d.url;
    EXPECT_EQ(pattern->matches(*url), d.admitted);
    // The hot path skips components; it must still agree with a full match.
    EXPECT_EQ(pattern->test(d.url), d.admitted);
}

INSTANTIATE_TEST_SUITE_P(
    Origins, RemotePatternDecision,
    testing::Values(
        Decision{kProduction, "https://app.kestro.io/workspace/7/doc?tab=2&q=a/b#section", true},
        Decision{kProduction, "https://app.kestro.io", true},
        Decision{kProduction, "http://app.kestro.io/workspace", false},
        Decision{kProduction, "https://app.kestro.io:8443/workspace", true},
        Decision{kProduction, "https://APP.Kestro.IO:443/x", true},
        Decision{kProduction, "https://user:secret@app.kestro.io/", true},
        Decision{kProduction, "https://app.kestro.io.evil.test/", false},
        Decision{kProduction, "https://evil.test/?next=https://app.kestro.io/", false},
        Decision{kProduction, "https://kestro.io/", false},
        Decision{kProduction, "wss://app.kestro.io/", false},
        Decision{kLocal, "http://127.0.0.1:3410/deep/path?x=1#frag", true},
        Decision{kLocal, "http://127.0.0.1:3410", true},
        Decision{kLocal, "http://0x7f.0.0.1:3410/", true},  // the same address, other notation
        Decision{kLocal, "http://localhost:3410/", false},
        Decision{kLocal, "https://127.0.0.1:3410/", false},
        Decision{kLocal, "http://127.0.0.1:3411/", false},
        Decision{kLocal, "http://127.0.0.1/", false},
        Decision{kLocal, "http://127.0.0.2:3410/", false}));

// What the loose reading does to components the text leaves out or leaves empty.
INSTANTIATE_TEST_SUITE_P(
    LooseComponents, RemotePatternDecision,
    testing::Values(
        // A pathname of "", "/" or none at all is any path.
        Decision{"https://a.test", "https://a.test/any/path", true},
        Decision{"https://a.test/", "https://a.test/any/path?q#h", true},
        // Any other pathname is matched as written.
        Decision{"https://a.test/docs/*", "https://a.test/docs/intro", true},
        Decision{"https://a.test/docs/*", "https://a.test/blog/intro", false},
        Decision{"https://a.test/docs", "https://a.test/docs/intro", false},
        // An empty query or fragment is any; a given one must match.
        Decision{"https://a.test/p?", "https://a.test/p?x=1", true},
        Decision{"https://a.test/p#", "https://a.test/p#top", true},
        Decision{"https://a.test/p?x=1", "https://a.test/p?x=1#top", true},
        Decision{"https://a.test/p?x=1", "https://a.test/p?x=2", false},
        Decision{"https://a.test/p#top", "https://a.test/p?x=1#top", true},
        Decision{"https://a.test/p#top", "https://a.test/p#bottom", false},
        // A port, once given, is the only one; the default port is written either way.
        Decision{"https://a.test:443/**", "https://a.test/", true},
        Decision{"https://a.test:443/**", "https://a.test:8443/", false},
        Decision{"https://*.a.test/**", "https://b.a.test/", true},
        Decision{"https://*.a.test/**", "https://a.test/", false}));

TEST(RemotePattern, RejectsTextThatIsNotAnAbsolutePattern) {
    for (const char* text :
         {"/relative/**", "app.kestro.io/**", "https://exa mple.com/**", "https://a.test/(unclosed",
          "https://a.test:99999/**", "https://a.test/:id/:id"}) {
        auto pattern = kurl::parse_remote_url_pattern(text);
        EXPECT_FALSE(pattern) << text;
        EXPECT_FALSE(pattern.error().empty()) << text;
    }
}

TEST(RemotePattern, KeepsTheStandardReadingOfWhatItGives) {
    auto pattern = kurl::parse_remote_url_pattern("https://app.kestro.io/**");
    ASSERT_TRUE(pattern) << pattern.error();
    EXPECT_EQ(pattern->protocol(), "https");
    EXPECT_EQ(pattern->hostname(), "app.kestro.io");
    EXPECT_EQ(pattern->port(), "*");
    EXPECT_EQ(pattern->pathname(), "/**");
    EXPECT_EQ(pattern->search(), "*");
    EXPECT_EQ(pattern->hash(), "*");
}

}  // namespace
