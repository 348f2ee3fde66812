// The web-platform-tests data (tests/conformance) covers the URL Pattern algorithms; these cover
// what is our own: the hand-matched fast paths, the ECMAScript-to-ICU rewriting and the C++ API.
#include <gtest/gtest.h>

#include <string>

#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace {

kurl::UrlPattern compile(const std::string& text, kurl::UrlPatternOptions options = {}) {
    auto pattern = kurl::UrlPattern::compile(text, std::nullopt, options);
    EXPECT_TRUE(pattern) << text << ": " << pattern.error();
    return pattern ? *pattern : *kurl::UrlPattern::compile("https://unused.test");
}

struct MatchCase {
    const char* pattern;
    const char* url;
    bool matches;
    friend void PrintTo(const MatchCase& c, std::ostream* os) {
        *os << c.pattern << " vs " << c.url;
    }
};

class MatchPaths : public testing::TestWithParam<MatchCase> {};

// matches(Url) skips wildcard components and matches fixed text and "*" by hand; test() and
// exec() go through every component. All three must agree.
TEST_P(MatchPaths, ParsedUrlAndStringAgree) {
    const auto& c = GetParam();
    const auto pattern = compile(c.pattern);
    auto url = kurl::parse_url(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(pattern.matches(*url), c.matches);
    EXPECT_EQ(pattern.test(c.url), c.matches);
    EXPECT_EQ(pattern.exec(*url).has_value(), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Components, MatchPaths,
    testing::Values(
        MatchCase{"https://a.test/x", "https://a.test/x", true},
        MatchCase{"https://a.test/x", "https://a.test/x/", false},
        MatchCase{"https://a.test/x", "https://a.test:444/x", false},  // no port means default
        MatchCase{"https://a.test/x", "https://a.test/x?q#h", true},
        MatchCase{"https://a.test/x/*", "https://a.test/x/", true},
        MatchCase{"https://a.test/x/*", "https://a.test/x", false},
        MatchCase{"https://a.test/x{/*}?", "https://a.test/x", true},
        MatchCase{"https://a.test/x{/*}?", "https://a.test/xy", false},
        // After "*" a "?" is a modifier; "\\?" starts the query.
        MatchCase{"https://a.test/*?q=1", "https://a.test/pq=1", true},
        MatchCase{"https://a.test/*\\?q=1", "https://a.test/p?q=1", true},
        MatchCase{"https://a.test/*\\?q=1", "https://a.test/p?q=2", false},
        MatchCase{"https://a.test/*\\?q=1", "https://a.test/p", false},
        MatchCase{"https://a.test/*#", "https://a.test/p", true},  // no fragment reads as ""
        MatchCase{"https://a.test/*#", "https://a.test/p#f", false},
        MatchCase{"https://u@a.test/*", "https://u:secret@a.test/", true},
        MatchCase{"https://u@a.test/*", "https://v@a.test/", false},
        MatchCase{"https://u@a.test/*", "https://a.test/", false},
        // ":name" is a group, so a password needs its colon escaped.
        MatchCase{"https://u\\:p@a.test/*", "https://u:p@a.test/", true},
        MatchCase{"https://u\\:p@a.test/*", "https://u:q@a.test/", false},
        MatchCase{"https://a.test:8080/*", "https://a.test:8080/", true},
        MatchCase{"https://a.test:8080/*", "https://a.test/", false},
        MatchCase{"http{s}?://*.a.test/*", "http://b.a.test/c", true},
        MatchCase{"http{s}?://*.a.test/*", "ftp://b.a.test/c", false},
        MatchCase{"https://a.test/items/:id(\\d+)", "https://a.test/items/42", true},
        MatchCase{"https://a.test/items/:id(\\d+)", "https://a.test/items/4x", false},
        MatchCase{"data:*", "data:text/plain,hi", true},
        MatchCase{"data\\:text/*", "data:text/plain,hi", true},
        MatchCase{"data\\:text/*", "data:image/png,x", false},
        // A lazy loop over a group that can match "" once made ICU spin forever.
        MatchCase{"https://example.com/((?:a|)*?)", "https://example.com/b", false},
        MatchCase{"https://example.com/((?:a|)*?)", "https://example.com/aa", true}));

TEST(UrlPatternExec, ReportsGroupsByNameAndNumber) {
    const auto pattern = compile("https://:sub.a.test/books/:id(\\d+)/*");
    auto result = pattern.exec("https://www.a.test/books/12/chapters/3?x");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->hostname.groups.at("sub"), "www");
    EXPECT_EQ(result->pathname.input, "/books/12/chapters/3");
    EXPECT_EQ(result->pathname.groups.at("id"), "12");
    EXPECT_EQ(result->pathname.groups.at("0"), "chapters/3");
    EXPECT_EQ(result->search.input, "x");
    EXPECT_EQ(result->search.groups.at("0"), "x");
    ASSERT_EQ(result->inputs.size(), 1u);
    EXPECT_EQ(std::get<std::string>(result->inputs[0]), "https://www.a.test/books/12/chapters/3?x");
    EXPECT_TRUE(pattern.has_regexp_groups());
    EXPECT_FALSE(compile("https://a.test/:id/*").has_regexp_groups());
}

TEST(UrlPatternExec, SkippedOptionalGroupsAreUnsetNotEmpty) {
    const auto pattern = compile("https://a.test/archive/:year{/:month}?{/*}?");
    auto result = pattern.exec("https://a.test/archive/2024");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->pathname.groups.at("year"), "2024");
    EXPECT_EQ(result->pathname.groups.at("month"), std::nullopt);
    EXPECT_EQ(result->pathname.groups.at("0"), std::nullopt);

    // "(.*)?" that could only capture "" counts as skipped, whether the regular expression runs
    // ("/x*?") or the component is matched by hand ("*?").
    for (const char* text : {"/x*?", "*?"}) {
        kurl::UrlPatternInit init;
        init.protocol = "foo";
        init.pathname = text;
        auto pattern = kurl::UrlPattern::compile(init);
        ASSERT_TRUE(pattern) << pattern.error();
        kurl::UrlPatternInit input;
        input.protocol = "foo";
        input.pathname = text[0] == '/' ? "/x" : "";
        auto skipped = pattern->exec(input);
        ASSERT_TRUE(skipped) << text;
        EXPECT_EQ(skipped->pathname.groups.at("0"), std::nullopt) << text;
    }
}

TEST(UrlPatternExec, InitInputsAreCanonicalisedAndBadOnesDoNotMatch) {
    kurl::UrlPatternInit init_pattern;
    init_pattern.pathname = "/caf\xC3\xA9/:rest";
    auto pattern = kurl::UrlPattern::compile(init_pattern);
    ASSERT_TRUE(pattern) << pattern.error();
    EXPECT_EQ(pattern->pathname(), "/caf%C3%A9/:rest");

    kurl::UrlPatternInit input;
    input.pathname = "/caf\xC3\xA9/x";
    EXPECT_TRUE(pattern->test(input));
    input.pathname = "/a/../caf%C3%A9/x";  // dot segments resolve first
    EXPECT_TRUE(pattern->test(input));

    input.protocol = "not a scheme";
    EXPECT_FALSE(pattern->test(input));
    EXPECT_FALSE(pattern->exec(input));
}

TEST(UrlPatternExec, RunawayExpressionIsAnErrorNotAnAnswer) {
    // Backtracking exponential in the input: ICU's step limit ends it.
    const auto pattern = compile("https://a.test/((?:a|aa)+b)");
    const std::string url = "https://a.test/" + std::string(40, 'a');
    auto outcome = pattern.try_exec(url);
    ASSERT_FALSE(outcome);
    EXPECT_NE(outcome.error().find("time limit"), std::string::npos) << outcome.error();
    kurl::UrlPatternInit init;
    init.protocol = "https";
    init.hostname = "a.test";
    init.pathname = "/" + std::string(40, 'a');
    EXPECT_FALSE(pattern.try_exec(init));

    // Where there is no way to say so, it is no match.
    EXPECT_FALSE(pattern.exec(url));
    EXPECT_FALSE(pattern.test(url));
    EXPECT_FALSE(pattern.matches(*kurl::parse_url(url)));

    auto quick = pattern.try_exec("https://a.test/aab");
    ASSERT_TRUE(quick) << quick.error();
    ASSERT_TRUE(*quick);
    EXPECT_EQ((*quick)->pathname.groups.at("0"), "aab");
}

TEST(UrlPatternExec, IgnoreCaseAppliesToPathQueryAndFragmentOnly) {
    const auto pattern = compile("https://a.test/Docs/*\\?Q#H", {.ignore_case = true});
    EXPECT_TRUE(pattern.test("https://a.test/docs/x?q#h"));
    EXPECT_FALSE(compile("https://a.test/Docs/*").test("https://a.test/docs/x"));
    EXPECT_FALSE(
        compile("https://User@a.test/*", {.ignore_case = true}).test("https://user@a.test/"));
}

struct RegexCase {
    const char* pathname;
    const char* input;
    bool matches;
    bool ignore_case = false;
    friend void PrintTo(const RegexCase& c, std::ostream* os) {
        *os << c.pathname << " vs " << c.input << (c.ignore_case ? " (ignoring case)" : "");
    }
};

class EcmaScriptRegex : public testing::TestWithParam<RegexCase> {};

// Custom expressions are ECMAScript; ICU reads some of that syntax differently.
TEST_P(EcmaScriptRegex, MatchesAsECMAScriptWould) {
    const auto& c = GetParam();
    kurl::UrlPatternInit init;
    init.pathname = c.pathname;
    auto pattern = kurl::UrlPattern::compile(init, {.ignore_case = c.ignore_case});
    ASSERT_TRUE(pattern) << pattern.error();
    kurl::UrlPatternInit input;
    input.pathname = c.input;
    EXPECT_EQ(pattern->test(input), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Dialect, EcmaScriptRegex,
    testing::Values(
        // Named groups are renamed for ICU; back-references must follow them.
        RegexCase{"/((?<c>[a-z])\\k<c>)", "/aa", true},
        RegexCase{"/((?<c>[a-z])\\k<c>)", "/ab", false},
        RegexCase{"/((?<$c_1>[a-z])\\k<$c_1>)", "/bb", true},
        // \b is a boundary between ASCII word characters and anything else.
        RegexCase{"/(a\\b.*)", "/a-b", true}, RegexCase{"/(a\\b.*)", "/ab", false},
        // [^] is any character and [] none; in ICU both would be syntax errors.
        RegexCase{"/([^]+)", "/x-y", true}, RegexCase{"/([]?)", "/", true},
        RegexCase{"/(x[]?)", "/x", true},
        // Code point escapes.
        RegexCase{"/(\\u{61}\\x62\\u0063)", "/abc", true},
        RegexCase{"/([\\d&&[0-4]]+)", "/042", true}, RegexCase{"/([\\d&&[0-4]]+)", "/045", false},
        RegexCase{"/([\\w--[_]]+)", "/a_b", false},
        // Literal characters ICU would read as set syntax.
        RegexCase{"/([\\:x]+)", "/x:x", true}, RegexCase{"/([&$]+)", "/&$", true},
        // "$" is the end of the input only, anywhere in the expression.
        RegexCase{"/(a$|b)c", "/bc", true}, RegexCase{"/(a$|b)c", "/ac", false},
        // Inline case modifiers.
        RegexCase{"/((?i:ab)c)", "/ABc", true}, RegexCase{"/((?i:ab)c)", "/ABC", false},
        // Lazy loops over groups that can match "": ICU's own loop never ends when the rest fails.
        RegexCase{"/((?:)*?)", "/b", false}, RegexCase{"/((?:a?)*?)", "/b", false},
        RegexCase{"/((?:a?)*?)", "/aa", true}, RegexCase{"/((?:)+?)", "/b", false},
        RegexCase{"/((?:)+?)", "/", true},
        // A back-reference to a group that has not matched, or is still open, matches "".
        RegexCase{"/(\\1)", "/", true}, RegexCase{"/(\\1)", "/a", false},
        RegexCase{"/(a\\1)", "/a", true}, RegexCase{"/((?<x>a)|\\k<x>b)", "/b", true},
        RegexCase{"/(\\k<x>(?<x>a))", "/a", true},
        RegexCase{"/((?<x>a)?\\k<x>)", "/a", false},  // the group and its reference skip together
        RegexCase{"/((?<x>a)?\\k<x>)", "/aa", true},
        // Exact property names, with the Script forms ECMAScript takes.
        RegexCase{"/(\\p{Script=Greek}|x)", "/x", true}, RegexCase{"/(\\p{sc=Grek}|x)", "/x", true},
        RegexCase{"/(\\p{Lu})", "/A", true}, RegexCase{"/(\\p{Lu})", "/a", false},
        // \q{...} of single characters is a set.
        RegexCase{"/([\\q{a|b}]+)", "/ab", true},
        // Case-insensitive matching folds simply: "\u00df" is not "ss", "\u017f" is "s".
        RegexCase{"/(\\u00df)", "/ss", false, true}, RegexCase{"/(ss)", "/SS", true, true},
        RegexCase{"/(\\u017f)", "/S", true, true}, RegexCase{"/(\\u212a)", "/k", true, true}));

TEST(EcmaScriptRegexErrors, RejectsWhatECMAScriptRejects) {
    for (const char* pathname : {
             "/(\\m)",                     // identity escape of a letter: ICU would take \m, \H, \h
             "/(\\H)",                     //
             "/(a{)",                      // lone braces and brackets
             "/(a})",                      //
             "/(a])",                      //
             "/([a|b])",                   // syntax characters must be escaped in a "v" mode class
             "/([a{])",                    //
             "/([a&&&b])",                 // reserved double punctuation
             "/([a!!])",                   //
             "/(\\01)",                    // octal
             "/(\\k<nope>)",               // reference to no group
             "/((?<a>x)(?<a>y))",          // duplicate name
             "/((?<1a>x))",                // a name must be an identifier
             "/((?R))",                    // not ECMAScript at all
             "/((?s:a))",                  // the only modifier carried over is i
             "/([\\q{ab}])",               // string alternatives: beyond ICU
             "/(\\u{110000})",             // beyond Unicode
             "/(a++)",                     // possessive or doubled quantifiers
             "/(a*?+)",                    //
             "/(\\b*)",                    // quantified assertions
             "/(^+)",                      //
             "/((?=a)*)",                  //
             "/(a{2,1})",                  // quantifier bounds out of order
             "/(\\p{alpha})",              // property names only as written in Unicode
             "/(\\p{Grek})",               // a script only with Script= or sc=
             "/(\\p{sc=Latf})",            // a script code with no Unicode script value
             "/(\\p{Block=Basic_Latin})",  // properties ECMAScript does not list
             "/([-])",                     // a lone "-" in a class
             "/([a-])",                    //
             "/([a-z&&b])",                // set operators mixed with a union
             "/(\\10)",                    // a reference beyond the groups there are
         }) {
        kurl::UrlPatternInit init;
        init.pathname = pathname;
        auto pattern = kurl::UrlPattern::compile(init);
        EXPECT_FALSE(pattern) << pathname;
        EXPECT_FALSE(pattern.error().empty()) << pathname;
    }
}

TEST(UrlPatternCompile, ConstructionErrorsAreReported) {
    EXPECT_FALSE(kurl::UrlPattern::compile("/relative"));
    EXPECT_TRUE(kurl::UrlPattern::compile("/relative", "https://a.test/dir/"));
    EXPECT_FALSE(kurl::UrlPattern::compile("/relative", "not a url"));
    EXPECT_FALSE(kurl::UrlPattern::compile("https://a.test/:id/:id"));
    EXPECT_FALSE(kurl::UrlPattern::compile("https://a.test/(caf\xC3\xA9)"));
    auto error = kurl::UrlPattern::compile("https://a.test/(\\d+");
    ASSERT_FALSE(error);
    EXPECT_NE(error.error().find("offset"), std::string::npos) << error.error();
}

TEST(UrlPatternCompile, RelativePatternTakesTheBaseDirectory) {
    auto pattern = kurl::UrlPattern::compile("../admin/*", "https://a.test/forum/?page=2");
    ASSERT_TRUE(pattern) << pattern.error();
    EXPECT_EQ(pattern->protocol(), "https");
    EXPECT_EQ(pattern->hostname(), "a.test");
    EXPECT_EQ(pattern->pathname(), "/admin/*");
    EXPECT_TRUE(pattern->test("https://a.test/admin/x"));
    EXPECT_FALSE(pattern->test("https://a.test/forum/admin/x"));
}

}  // namespace
