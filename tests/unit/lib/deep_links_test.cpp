/*
 * Tests how the program's own link schemes are turned into pages of a fixed local workspace, how a
 * start URL is picked from the links the program was launched with, and how links arriving later
 * in an event move the main window. `resolve` and `workspace` wrap `resolve_deep_link_url` so that
 * table cases compare plain strings. The StartUrl tests feed launch-link results to
 * `choose_start_url`, or set them on the fake backend before the program is built. The LaterLinks
 * fixture sends a raw JSON payload to `open_deep_link_urls` on the main thread and returns the
 * window actions that the fake backend logged.
 */
#include "lib/deep_links.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "shell/window.hpp"

namespace {

using kestro_test::make_program;
using kestro_test::on_main;
using kestro_test::run_scenario;
using kestro_test::window_actions;
using namespace std::string_literals;

const char* kRoot = "http://127.0.0.1:3410/";

// The parse result is dereferenced without a check, so kRoot must be a URL the parser accepts;
// every mapped link is resolved against it.
kurl::Url workspace() {
    return *kurl::parse_url(kRoot);
}

// Gives back the mapped link's href, or the literal "none" when nothing maps, so a table needs
// only one string column.
std::string resolve(const std::string& link) {
    auto mapped = kestro_lib::resolve_deep_link_url(link, workspace());
    return mapped ? mapped->href() : "none";
}

TEST(DeepLinkMapping, OurSchemesBecomePagesOfTheWorkspace) {
    struct Case {
        const char* link;
        const char* expected;  // "none", or the mapped URL
    };
    // A bare dashboard target, with or without a leading slash, lands on the workspace root, while
    // a trailing slash, a query or a longer name keeps it as a path.
    const Case cases[] = {
        {"kestro://dashboard", kRoot},
        {"kestro://", kRoot},
        {"kestro:///dashboard", kRoot},
        {"kestro:///dashboard/x", "http://127.0.0.1:3410/dashboard/x"},
        {"kestro://dashboard/", "http://127.0.0.1:3410/dashboard/"},
        {"kestro://dashboard?tab=1", "http://127.0.0.1:3410/dashboard?tab=1"},
        {"kestro://dashboards", "http://127.0.0.1:3410/dashboards"},
        {"kestro://settings/profile?tab=a#top", "http://127.0.0.1:3410/settings/profile?tab=a#top"},
        {"kestro://x", "http://127.0.0.1:3410/x"},
        {"kestro-dev://x", "http://127.0.0.1:3410/x"},
        {"kestro-staging://x", "http://127.0.0.1:3410/x"},
        // Every leading slash goes, so a host cannot be smuggled in as "//host".
        {"kestro:////evil.test/x", "http://127.0.0.1:3410/evil.test/x"},
        {"kestro://a/b://c", "http://127.0.0.1:3410/a/b://c"},
        // Not ours: the scheme is compared exactly, before any parsing.
        {"KESTRO://x", "none"},
        {"Kestro-dev://x", "none"},
        {"kestro:x", "none"},
        {"kestro-prod://x", "none"},
        {" kestro://x", "none"},
        {"http://127.0.0.1:3410/x", "none"},
        {"https://app.kestro.io/x", "none"},
        {"mailto:support@example.com", "none"},
        // The join reads "/\evil.test/x" as a reference to another host.
        {"kestro://\\evil.test/x", "none"},
        {"kestro:///\\evil.test/x", "none"},
    };
    // The link is streamed into the failure message so a failing row can be found in the table.
    for (const auto& c : cases) EXPECT_EQ(resolve(c.link), c.expected) << c.link;
}

TEST(DeepLinkMapping, ALinkParsedFirstIsLowerCasedAndMaps) {
    const auto parsed = kurl::parse_url("KESTRO://x?y=1");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(resolve(parsed->href()), "http://127.0.0.1:3410/x?y=1");
}

// Builds a successful, present launch-link list; each text is dereferenced after parsing, so only
// parseable URLs may be passed.
shell::Result<std::optional<std::vector<kurl::Url>>> links(std::vector<std::string> texts) {
    std::vector<kurl::Url> urls;
    for (const auto& t : texts) urls.push_back(*kurl::parse_url(t));
    return std::optional<std::vector<kurl::Url>>(std::move(urls));
}

TEST(StartUrl, TheLastLaunchLinkThatMapsElseTheWorkspace) {
    using Links = shell::Result<std::optional<std::vector<kurl::Url>>>;
    struct Case {
        const char* what;
        Links launch;
        std::string expected;
    };
    // The last link that maps wins. In "first and second map" the mailto link maps to nothing, so
    // the second link is chosen. An error, an absent list, an empty list or a list with no mapping
    // link all fall back to the workspace root.
    const Case cases[] = {
        {"service error", Links(shell::make_error("no service")), kRoot},
        {"no links", Links(std::optional<std::vector<kurl::Url>>()), kRoot},
        {"empty list", links({}), kRoot},
        {"second and third map",
         links({"https://example.com/", "kestro://second", "kestro-dev://third"}),
         "http://127.0.0.1:3410/third"},
        {"first and second map", links({"kestro://first", "kestro://second", "mailto:a@b.c"}),
         "http://127.0.0.1:3410/second"},
        {"none maps", links({"https://example.com/", "kestro-prod://x", "mailto:a@b.c"}), kRoot},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kestro_lib::choose_start_url(c.launch, workspace()).href(), c.expected) << c.what;
    }
}

// The last launch link has an upper-case scheme but still maps, because launch links arrive
// already parsed; the start page is set when main is created, so no navigate action may follow.
TEST(StartUrl, MainOpensHiddenOnTheLastMappingLaunchLink) {
    auto p = make_program([](shell::fake::FakeBackend& fake) {
        fake.set_launch_links(
            {"https://example.com/", "kestro://settings", "KESTRO-DEV://third?x=1"});
    });
    run_scenario(p, [] {});
    const auto main = p.fake->window("main");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->options.url, "http://127.0.0.1:3410/third?x=1");
    EXPECT_FALSE(main->options.visible);
    const auto actions = window_actions(*p.fake);
    EXPECT_EQ(std::count_if(actions.begin(), actions.end(),
                            [](const std::string& a) { return a.starts_with("navigate"); }),
              0);
}

// Later links: the event's payload decides everything, and a bad one is dropped whole.
class LaterLinks : public ::testing::Test {
  protected:
    void SetUp() override { setenv("KESTRO_ENV", "development", 1); }
    void TearDown() override { unsetenv("KESTRO_ENV"); }

    // The window actions that one event with this payload causes.
    std::vector<std::string> deliver(const std::string& payload, bool with_main = true) {
        // Setup is skipped, so the program builds no main window of its own, and `with_main` alone
        // decides whether one exists.
        auto p = make_program({}, /*with_setup=*/false);
        std::vector<std::string> actions;
        run_scenario(p, [&] {
            on_main(p.app, [&] {
                if (with_main) {
                    ASSERT_TRUE(shell::build_webview_window(
                        p.app, shell::ShellWindowBuilder("main", kRoot)));
                }
                // Clearing the log here leaves only the actions that the event itself causes.
                p.fake->clear_log();
                kestro_lib::open_deep_link_urls(p.app, shell::EventPayload{payload});
            });
        });
        return window_actions(*p.fake);
    }
};

// Each mapping link produces its own navigate, show, focus triple in payload order; the https link
// in the middle produces nothing.
TEST_F(LaterLinks, EachMappingLinkNavigatesShowsAndFocusesMainInOrder) {
    EXPECT_EQ(deliver(R"(["kestro://a", "https://example.com/", "kestro-dev://b?c=1#d"])"),
              (std::vector<std::string>{"navigate main http://127.0.0.1:3410/a", "show main",
                                        "focus main", "navigate main http://127.0.0.1:3410/b?c=1#d",
                                        "show main", "focus main"}));
}

TEST_F(LaterLinks, APayloadThatIsNotAnArrayOfUrlsIsDroppedWhole) {
    // A single bad element drops even the valid first link. So do two arrays back to back, an
    // object, a bare string, an empty payload, null and an empty array.
    const std::string payloads[] = {
        R"(["kestro://a", "not a url"])",
        R"(["kestro://a", 5])",
        R"(["kestro://a"] ["kestro://b"])",
        R"({"url": "kestro://a"})",
        R"("kestro://a")",
        "",
        "null",
        "[]",
        // Only JSON white space may surround the array.
        "\xEF\xBB\xBF[\"kestro://a\"]",
        "[\"kestro://a\"]\0junk"s,
    };
    // The `s` suffix on the last payload keeps the embedded NUL and the bytes after it in the
    // std::string.
    for (const auto& payload : payloads) EXPECT_TRUE(deliver(payload).empty()) << payload;
}

// With no main window the event must cause no window actions and write nothing to stdout or
// stderr.
TEST_F(LaterLinks, WithoutAMainWindowNothingHappens) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(deliver(R"(["kestro://a"])", /*with_main=*/false).empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// This uses a full program with setup, so main already exists; open_urls plays the part of a later
// launch, and eventually polls until main's URL has changed.
TEST_F(LaterLinks, ASecondLaunchsLinksReachMainThroughTheDeepLinkEvent) {
    auto p = make_program();
    run_scenario(p, [&] {
        p.fake->clear_log();
        p.fake->open_urls({"KESTRO-STAGING://later/page"});
        EXPECT_TRUE(kestro_test::eventually(
            [&] { return p.fake->window("main")->url == "http://127.0.0.1:3410/later/page"; }));
        const auto actions = window_actions(*p.fake);
        ASSERT_GE(actions.size(), 3u);
        EXPECT_EQ(actions[0], "navigate main http://127.0.0.1:3410/later/page");
        EXPECT_EQ(actions[1], "show main");
        EXPECT_EQ(actions[2], "focus main");
    });
}

}  // namespace
