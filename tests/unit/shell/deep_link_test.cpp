/*
 * Tests the deep-link plugin on links given at launch and links opened while the app runs, and
 * checks that the opener plugin, called from a worker, does its backend work on the loop.
 * app_with_links sets up the one "kestro" scheme in the plugin config and has the fake backend
 * report the given launch links before the app is built.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/deep_link.hpp"
#include "shell/events.hpp"
#include "shell/opener.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

using testing::make_test_app;

// Builds an app with the deep-link plugin registered, its config naming the scheme "kestro", and
// the fake backend's launch links set to links.
testing::TestApp app_with_links(std::vector<std::string> links) {
    auto context = testing::test_context();
    context.config.plugins["deep-link"] = {{"desktop", {{"schemes", {"kestro"}}}}};
    return make_test_app([](AppBuilder& b) { register_plugin(b, make_deep_link_plugin()); },
                         context, [&](fake::FakeBackend& f) { f.set_launch_links(links); });
}

TEST(DeepLinks, TheLaunchLinksThatParseAreKept) {
    auto t = app_with_links({"kestro://open/a?b=1", "::not a url::", "KESTRO://Open/b"});
    auto links = get_current_deep_links(t.app);
    ASSERT_TRUE(links);
    ASSERT_TRUE(links->has_value());
    ASSERT_EQ((*links)->size(), 2u);
    EXPECT_EQ((*links)->at(0).href(), "kestro://open/a?b=1");
    EXPECT_EQ((*links)->at(1).scheme(), "kestro");
    EXPECT_EQ(deep_link_schemes(t.app), (std::vector<std::string>{"kestro"}));
}

TEST(DeepLinks, ALaunchWithoutLinksHasNone) {
    auto t = app_with_links({});
    auto links = get_current_deep_links(t.app);
    ASSERT_TRUE(links);
    // With no launch links, the result is a success holding an empty optional, not an error.
    EXPECT_FALSE(links->has_value());
}

// Each batch of opened URLs becomes at most one event: a JSON array of the hrefs that parse, in
// order. "%%%" is left out.
TEST(DeepLinks, LaterLinksBecomeOneEventWithTheirParsedForms) {
    auto t = app_with_links({});
    std::vector<std::string> payloads;
    ASSERT_TRUE(listen_event(t.app, kDeepLinkEvent,
                             [&](const EventPayload& p) { payloads.push_back(p.json); }));
    testing::run_in_loop(t.app, [&] {
        t.fake->open_urls({"kestro://x/1", "%%%", "kestro://x/2"});
        t.fake->open_urls({"%%%"});  // nothing parses: no event
    });
    EXPECT_EQ(payloads, (std::vector<std::string>{R"(["kestro://x/1","kestro://x/2"])"}));
}

// open_url_externally called from a worker is carried out by the loop. The fake records the URL
// and counts no backend calls off the main thread.
TEST(Opener, OpeningFromAWorkerIsDoneByTheLoop) {
    auto t = make_test_app([](AppBuilder& b) { register_plugin(b, make_opener_plugin()); });
    std::thread worker;
    testing::start_in_loop(t.app, [&] {
        worker = std::thread([&] {
            EXPECT_TRUE(open_url_externally(t.app, "mailto:someone@example.test"));
            exit_app(t.app, 0);
        });
    });
    worker.join();
    EXPECT_EQ(t.fake->opened_externally(),
              (std::vector<std::string>{"mailto:someone@example.test"}));
    EXPECT_EQ(t.fake->off_main_thread_calls(), 0);
}

}  // namespace
}  // namespace shell
