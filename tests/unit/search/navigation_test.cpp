#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "program_fixture.hpp"
#include "search/search_toggle.hpp"

namespace {

using kestro_lib::SearchEnabledFlag;
using kestro_test::eventually;
using kestro_test::make_program;
using kestro_test::on_main;
using kestro_test::run_scenario;

TEST(SearchNavigation, KeepsToTheWorkspaceAndHandsOnlyPersonsLinksToTheSystem) {
    struct Case {
        const char* url;
        bool gesture;
        bool stays;
    };
    const Case cases[] = {
        {"http://127.0.0.1:3410/desktop/search?q=x", false, true},
        {"http://127.0.0.1:3410/projects/alpha", false, true},
        {"http://127.0.0.1:3411/desktop/search", false, false},
        {"http://127.0.0.1:3411/desktop/search", true, false},
        {"https://example.test/docs", true, false},
        {"mailto:a@example.test", true, false},
        {"tel:+15550100", false, false},
        {"file:///etc/hostname", true, false},
        {"about:srcdoc", false, false},
        {"data:text/html,x", true, false},
    };
    auto p = make_program();
    run_scenario(p, [&] {
        auto& flag = shell::get_state<SearchEnabledFlag>(p.app);
        {
            std::lock_guard lock(flag->mutex);
            flag->value = true;
        }
        on_main(p.app, [&] { kestro_lib::request_search_toggle(p.app, flag); });
        ASSERT_TRUE(eventually([&] { return p.fake->window("search").has_value(); }));
        for (const auto& c : cases) {
            EXPECT_EQ(p.fake->navigation_request("search", c.url, c.gesture), c.stays) << c.url;
        }
        EXPECT_TRUE(eventually([&] { return p.fake->opened_externally().size() == 3; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    auto opened = p.fake->opened_externally();
    std::sort(opened.begin(), opened.end());  // each goes through its own task
    EXPECT_EQ(opened,
              (std::vector<std::string>{"http://127.0.0.1:3411/desktop/search",
                                        "https://example.test/docs", "mailto:a@example.test"}));
}

}  // namespace
