// "main" and the search window share one navigation rule: the workspace's pages stay, and only a
// link a person asked for leaves for the system. One table, played in each window.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "search/search_toggle.hpp"

namespace {

using kestro_lib::SearchEnabledFlag;
using kestro_test::eventually;
using kestro_test::make_program;
using kestro_test::on_main;
using kestro_test::Program;
using kestro_test::run_scenario;

struct Case {
    const char* url;
    bool gesture;
    bool stays;
    bool opened;
};

const Case kCases[] = {
    {"http://127.0.0.1:3410/projects?x=1#y", false, true, false},
    {"http://127.0.0.1:3410/", true, true, false},
    {"http://127.0.0.1:3410/desktop/search?q=x", false, true, false},
    {"http://127.0.0.1:3410/projects/alpha", false, true, false},
    {"http://127.0.0.1:3411/x", true, false, true},
    {"http://127.0.0.1:3411/desktop/search", true, false, true},
    {"https://127.0.0.1:3410/x", true, false, true},
    {"https://example.test/docs", true, false, true},
    {"mailto:a@example.test", true, false, true},
    {"tel:+15550100", true, false, true},
    // Without a person's action nothing leaves for the system.
    {"http://127.0.0.1:3411/nobody", false, false, false},
    {"http://127.0.0.1:3411/desktop/search", false, false, false},
    {"https://example.test/nobody", false, false, false},
    {"mailto:nobody@example.test", false, false, false},
    {"tel:+15550199", false, false, false},
    {"tel:+15550100", false, false, false},
    {"ftp://example.test/f", true, false, false},
    {"file:///etc/hostname", true, false, false},
    {"data:text/plain,hi", true, false, false},
    {"data:text/html,x", true, false, false},
    {"about:blank", true, false, false},
    {"about:srcdoc", false, false, false},
    {"kestro://x", true, false, false},
};

// A link a person clicked, given after every refused one: each hand-off runs as its own task, so
// once this one has reached the system, a refused link that slipped through would have too.
constexpr const char* kSentinel = "https://example.test/sentinel";

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

void open_search_window(const Program& p) {
    auto& flag = shell::get_state<SearchEnabledFlag>(p.app);
    {
        std::lock_guard lock(flag->mutex);
        flag->value = true;
    }
    on_main(p.app, [&] { kestro_lib::request_search_toggle(p.app, flag); });
    ASSERT_TRUE(eventually([&] { return p.fake->window("search").has_value(); }));
}

class WorkspaceNavigation : public testing::TestWithParam<std::string> {};

TEST_P(WorkspaceNavigation, KeepsTheWorkspaceAndHandsOnlyPersonsLinksToTheSystem) {
    const std::string label = GetParam();
    std::vector<std::string> expected;
    for (const auto& c : kCases) {
        if (c.opened) expected.emplace_back(c.url);
    }
    expected.emplace_back("https://example.test/blank");
    expected.emplace_back(kSentinel);
    expected = sorted(expected);

    auto p = make_program();
    run_scenario(p, [&] {
        if (label == "search") {
            ASSERT_NO_FATAL_FAILURE(open_search_window(p));
        }
        for (const auto& c : kCases) {
            EXPECT_EQ(p.fake->navigation_request(label, c.url, c.gesture), c.stays) << c.url;
        }
        // A new-window request goes the same way and never stays.
        p.fake->new_window_request(label, "https://example.test/blank", true);
        p.fake->new_window_request(label, "https://example.test/popup", false);
        EXPECT_FALSE(p.fake->navigation_request(label, kSentinel, true));
        EXPECT_TRUE(eventually([&] {
            const auto opened = sorted(p.fake->opened_externally());
            return std::includes(opened.begin(), opened.end(), expected.begin(), expected.end());
        }));
    });
    // Each goes through its own task, in no fixed order.
    EXPECT_EQ(sorted(p.fake->opened_externally()), expected);
}

INSTANTIATE_TEST_SUITE_P(MainAndSearch, WorkspaceNavigation, testing::Values("main", "search"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
