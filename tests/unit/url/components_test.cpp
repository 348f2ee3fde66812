#include <gtest/gtest.h>

#include <string>

#include "url/url.hpp"

namespace {

kurl::Url parse(const std::string& text) {
    auto url = kurl::parse_url(text);
    EXPECT_TRUE(url.has_value()) << text;
    return url ? *url : *kurl::parse_url("invalid:");
}

TEST(QueryAndFragment, EmptyIsDistinctFromAbsent) {
    auto empty = parse("https://a.test/?");
    ASSERT_TRUE(empty.query().has_value());
    EXPECT_EQ(*empty.query(), "");
    EXPECT_EQ(empty.search(), "");  // the getter cannot tell them apart
    EXPECT_EQ(empty.href(), "https://a.test/?");

    auto absent = parse("https://a.test/");
    EXPECT_FALSE(absent.query().has_value());
    EXPECT_NE(empty, absent);

    auto empty_fragment = parse("https://a.test/#");
    ASSERT_TRUE(empty_fragment.fragment().has_value());
    EXPECT_EQ(empty_fragment.hash(), "");
    EXPECT_EQ(empty_fragment.href(), "https://a.test/#");
    EXPECT_FALSE(absent.fragment().has_value());
}

TEST(QueryAndFragment, RelativeReferencesKeepOrDropTheBaseQuery) {
    auto base = parse("https://a.test/dir/page?q=1#frag");
    struct Case {
        const char* input;
        const char* href;
    };
    for (const auto& c : {
             Case{"", "https://a.test/dir/page?q=1"},
             Case{"#x", "https://a.test/dir/page?q=1#x"},
             Case{"?", "https://a.test/dir/page?"},
             Case{"other", "https://a.test/dir/other"},
         }) {
        auto url = kurl::parse_url(c.input, &base);
        ASSERT_TRUE(url) << c.input;
        EXPECT_EQ(url->href(), c.href) << c.input;
    }
}

TEST(UserInfo, PasswordIsAbsentWhenEmpty) {
    struct Case {
        const char* url;
        const char* username;
        std::optional<std::string> password;
    };
    for (const auto& c : {
             Case{"https://a.test/", "", std::nullopt},
             Case{"https://user@a.test/", "user", std::nullopt},
             Case{"https://user:@a.test/", "user", std::nullopt},
             Case{"https://:secret@a.test/", "", "secret"},
             Case{"https://us%20er:p%3Ass@a.test/", "us%20er", "p%3Ass"},
             Case{"https://a@b:c@d@a.test/", "a%40b", "c%40d"},
         }) {
        auto info = kurl::url_userinfo(parse(c.url));
        EXPECT_EQ(info.username, c.username) << c.url;
        EXPECT_EQ(info.password, c.password) << c.url;
    }
}

TEST(Components, OpaquePathAndSpecialness) {
    auto mail = parse("mailto:Someone@Example.com?subject=Hi");
    EXPECT_TRUE(mail.has_opaque_path());
    EXPECT_FALSE(mail.is_special());
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.pathname(), "Someone@Example.com");

    auto web = parse("HTTPS://a.test");
    EXPECT_FALSE(web.has_opaque_path());
    EXPECT_TRUE(web.is_special());
    EXPECT_EQ(web.scheme(), "https");
    EXPECT_EQ(web.protocol(), "https:");
    EXPECT_EQ(web.pathname(), "/");
}

TEST(ParseWithBaseText, FailsWhenTheBaseFails) {
    EXPECT_FALSE(kurl::parse_url("page", std::string_view("not a url")).has_value());
    EXPECT_FALSE(kurl::parse_url("https://a.test/", std::string_view("")).has_value());
    auto url = kurl::parse_url("../x", std::string_view("https://a.test/a/b/c"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), "https://a.test/a/x");
}

TEST(Parser, IllFormedUtf8IsReadAsReplacementCharacters) {
    struct Case {
        const char* input;
        const char* href;
    };
    for (const auto& c : {
             Case{"https://a.test/\xFF\xC3?\xE2\x82#\xF0\x9F\x98",
                  "https://a.test/%EF%BF%BD%EF%BF%BD?%EF%BF%BD#%EF%BF%BD"},
             // Read as code points before tabs and newlines go: they do not mend a sequence.
             Case{"http://h/?\xC3\x0D\xA9", "http://h/?%EF%BF%BD%EF%BF%BD"},
             Case{"http://h/\xC3\t\n\xA9", "http://h/%EF%BF%BD%EF%BF%BD"},
         }) {
        EXPECT_EQ(parse(c.input).href(), c.href);
    }
    EXPECT_FALSE(kurl::parse_url("https://a\xFF.test/").has_value());
}

}  // namespace
