#include <gtest/gtest.h>

#include <string>

#include "url/glob.hpp"

namespace {

struct GlobCase {
    const char* pattern;
    const char* text;
    bool matches;
    friend void PrintTo(const GlobCase& c, std::ostream* os) {
        *os << c.pattern << " vs " << c.text;
    }
};

class Glob : public testing::TestWithParam<GlobCase> {};

TEST_P(Glob, MatchesTheWholeText) {
    const auto& c = GetParam();
    auto glob = kurl::parse_glob_pattern(c.pattern);
    ASSERT_TRUE(glob) << glob.error();
    EXPECT_EQ(glob->matches(c.text), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Wildcards, Glob,
    testing::Values(GlobCase{"*.example.com", "a.example.com", true},
                    GlobCase{"*.example.com", "a.b.example.com", true},
                    GlobCase{"*.example.com", "example.com", false},
                    GlobCase{"*.example.com", "a.example.com.evil", false},  // anchored at the end
                    GlobCase{"example.*", "my-example.com", false},          // and at the start
                    GlobCase{"*/*", "a/b", true},                            // "*" crosses "/"
                    GlobCase{"*", "", true}, GlobCase{"", "", true}, GlobCase{"", "a", false},
                    GlobCase{"a*b*c", "aXXbYYc", true}, GlobCase{"a*b*c", "aXXbYY", false},
                    GlobCase{"a*c", "abcbc", true},  // the star has to give back to the end
                    GlobCase{"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
                    GlobCase{"file?.txt", "file1.txt", true},
                    GlobCase{"file?.txt", "file.txt", false},
                    GlobCase{"file?.txt", "file12.txt", false},
                    GlobCase{"?", "\xC3\xA9", true},  // one code point, two bytes
                    GlobCase{"??", "\xC3\xA9", false},
                    GlobCase{"caf\xC3\xA9-*", "caf\xC3\xA9-au-lait", true},
                    GlobCase{"ABC", "abc", false}));

INSTANTIATE_TEST_SUITE_P(
    Sets, Glob,
    testing::Values(GlobCase{"release-[0-9]*", "release-2.1", true},
                    GlobCase{"release-[0-9]*", "release-x", false}, GlobCase{"[abc]", "b", true},
                    GlobCase{"[abc]", "d", false}, GlobCase{"[!a-c]x", "dx", true},
                    GlobCase{"[!a-c]x", "bx", false}, GlobCase{"[^a-c]x", "bx", false},
                    GlobCase{"[]]", "]", true}, GlobCase{"[!]]", "]", false},
                    GlobCase{"[!]]", "a", true}, GlobCase{"[a-]", "-", true},
                    GlobCase{"[-a]", "-", true}, GlobCase{"[a-c]", "-", false},
                    GlobCase{"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},  // ranges of code points
                    GlobCase{"[!a]", "\xC3\xA9", true}));

INSTANTIATE_TEST_SUITE_P(Escapes, Glob,
                         testing::Values(GlobCase{"\\*", "*", true}, GlobCase{"\\*", "a", false},
                                         GlobCase{"a\\?", "a?", true},
                                         GlobCase{"a\\?", "ab", false},
                                         GlobCase{"[\\]]", "]", true},
                                         GlobCase{"\\[a]", "[a]", true},
                                         GlobCase{"\\\\", "\\", true}));

TEST(GlobErrors, UnterminatedSetOrLoneBackslash) {
    for (const char* pattern : {"[abc", "a[", "[!", "[]", "[a-", "abc\\", "[\\"}) {
        auto glob = kurl::parse_glob_pattern(pattern);
        EXPECT_FALSE(glob) << pattern;
        EXPECT_FALSE(glob.error().empty()) << pattern;
    }
}

}  // namespace
