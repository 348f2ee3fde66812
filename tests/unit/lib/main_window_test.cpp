#include "lib/main_window.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "lib/run.hpp"
#include "program_fixture.hpp"
#include "shell/window.hpp"

namespace {

using kestro_test::eventually;
using kestro_test::make_program;
using kestro_test::on_main;
using kestro_test::run_scenario;

bool has(const std::vector<std::string>& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

TEST(ElapsedMillis, RoundsDownAndNeverOverflows) {
    EXPECT_EQ(kestro_lib::elapsed_millis({0, 999'999}), 0u);
    EXPECT_EQ(kestro_lib::elapsed_millis({1, 999'999'999}), 1999u);
    EXPECT_EQ(kestro_lib::elapsed_millis({UINT64_MAX, 999'999'999}), UINT64_MAX);
}

TEST(MainWindow, IsCreatedHiddenWithItsOptions) {
    auto p = make_program();
    run_scenario(p, [] {});
    const auto main = p.fake->window("main");
    ASSERT_TRUE(main);
    const auto& o = main->options;
    EXPECT_EQ(o.url, "http://127.0.0.1:3410/");
    EXPECT_EQ(o.title, "Kestro");
    EXPECT_EQ(o.inner_size.width, 1200);
    EXPECT_EQ(o.inner_size.height, 780);
    ASSERT_TRUE(o.min_inner_size);
    EXPECT_EQ(o.min_inner_size->width, 800);
    EXPECT_EQ(o.min_inner_size->height, 600);
    EXPECT_FALSE(o.visible);
    EXPECT_TRUE(o.transparent);
    EXPECT_FALSE(o.decorations);
    EXPECT_TRUE(o.center);
    EXPECT_FALSE(o.drag_drop_handler);
    EXPECT_EQ(o.user_agent, "Mozilla/5.0 (compatible; Kestro Desktop App)");
}

TEST(MainWindow, NavigationPolicyKeepsTheWorkspaceAndHandsPersonsLinksToTheSystem) {
    struct Case {
        const char* url;
        bool gesture;
        bool stays;
        bool opened;
    };
    const Case cases[] = {
        {"http://127.0.0.1:3410/projects?x=1#y", false, true, false},
        {"http://127.0.0.1:3410/", true, true, false},
        {"http://127.0.0.1:3411/x", true, false, true},
        {"https://127.0.0.1:3410/x", true, false, true},
        {"https://example.test/docs", true, false, true},
        {"mailto:a@example.test", true, false, true},
        {"tel:+15550100", true, false, true},
        // Without a person's action nothing leaves for the system.
        {"http://127.0.0.1:3411/nobody", false, false, false},
        {"https://example.test/nobody", false, false, false},
        {"mailto:nobody@example.test", false, false, false},
        {"tel:+15550199", false, false, false},
        {"ftp://example.test/f", true, false, false},
        {"file:///etc/hostname", true, false, false},
        {"data:text/plain,hi", true, false, false},
        {"about:blank", true, false, false},
        {"about:srcdoc", false, false, false},
        {"kestro://x", true, false, false},
    };
    auto p = make_program();
    run_scenario(p, [&] {
        for (const auto& c : cases) {
            EXPECT_EQ(p.fake->navigation_request("main", c.url, c.gesture), c.stays) << c.url;
        }
        // A new-window request goes the same way and never stays.
        p.fake->new_window_request("main", "https://example.test/blank", true);
        p.fake->new_window_request("main", "https://example.test/popup", false);
        EXPECT_TRUE(eventually([&] { return p.fake->opened_externally().size() == 6; }));
        // Refused links must not reach the opener a moment later either.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    const std::vector<std::string> expected = {"http://127.0.0.1:3411/x",
                                               "https://127.0.0.1:3410/x",
                                               "https://example.test/docs",
                                               "mailto:a@example.test",
                                               "tel:+15550100",
                                               "https://example.test/blank"};
    const auto opened = p.fake->opened_externally();
    EXPECT_EQ(opened.size(), expected.size());
    for (const auto& url : expected) EXPECT_TRUE(has(opened, url)) << url;
}

TEST(MainWindow, CloseRequestHidesMainAndSearchAndKeepsThemOpen) {
    auto p = make_program();
    run_scenario(p, [&] {
        on_main(p.app, [&] {
            shell::ShellWindowBuilder b("search", "http://127.0.0.1:3410/desktop/search");
            ASSERT_TRUE(shell::build_webview_window(p.app, std::move(b)));
        });
        p.fake->clear_log();
        EXPECT_TRUE(p.fake->close_request("main"));
    });
    EXPECT_EQ(kestro_test::window_actions(*p.fake),
              (std::vector<std::string>{"hide main", "hide search"}));
    EXPECT_FALSE(p.fake->window("main")->closed);
}

TEST(MainWindow, PageLoadAndDownloadLines) {
    auto p = make_program();
    testing::internal::CaptureStdout();
    run_scenario(p, [&] {
        p.fake->page_load("main", shell::PageLoadEvent::Kind::Started, "http://127.0.0.1:3410/");
        p.fake->page_load("main", shell::PageLoadEvent::Kind::Finished, "http://127.0.0.1:3410/");
        shell::DownloadEvent requested;
        requested.destination = "/tmp/x.csv";
        EXPECT_TRUE(p.fake->download("main", requested));
        EXPECT_EQ(requested.destination, "/tmp/x.csv");
        shell::DownloadEvent finished;
        finished.kind = shell::DownloadEvent::Kind::Finished;
        EXPECT_TRUE(p.fake->download("main", finished));
    });
    const auto lines = kestro_test::lines_of(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with("Kestro main page loaded: "));
    EXPECT_TRUE(lines[0].ends_with(" ms since startup"));
    EXPECT_EQ(lines[1], "Download triggered!");
    EXPECT_EQ(lines[2], "Download triggered!");
}

TEST(MainWindow, DelayedShowShowsAHiddenWindowOnce) {
    auto p = make_program();
    run_scenario(p, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_FALSE(p.fake->window("main")->visible);
        // Show and focus are two requests: wait for both.
        EXPECT_TRUE(eventually([&] {
            const auto main = p.fake->window("main");
            return main->visible && main->focused;
        }));
    });
    const auto log = kestro_test::window_actions(*p.fake);
    EXPECT_EQ(std::count(log.begin(), log.end(), "show main"), 1);
}

TEST(MainWindow, DelayedShowLeavesAnAlreadyVisibleWindow) {
    auto p = make_program();
    run_scenario(p, [&] {
        on_main(p.app, [&] { ASSERT_TRUE(kestro_lib::show_window(p.app)); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    });
    const auto log = kestro_test::window_actions(*p.fake);
    EXPECT_EQ(std::count(log.begin(), log.end(), "show main"), 1);
}

TEST(RunEvent, ReopenShowsAndFocusesMainOnly) {
    auto p = make_program();
    run_scenario(p, [&] {
        on_main(p.app, [&] {
            shell::ShellWindowBuilder b("search", "http://127.0.0.1:3410/desktop/search");
            b.options.visible = false;
            ASSERT_TRUE(shell::build_webview_window(p.app, std::move(b)));
        });
        p.fake->clear_log();
        p.fake->fail("show", "main", "boom");
        on_main(p.app, [&] {
            kestro_lib::on_run_event(p.app,
                                     shell::ShellRunEvent{shell::ShellRunEvent::Kind::Reopen});
        });
    });
    EXPECT_EQ(kestro_test::window_actions(*p.fake),
              (std::vector<std::string>{"show main", "focus main"}));
}

TEST(RunEvent, ReopenWithoutMainDoesNothing) {
    auto p = make_program({}, /*with_setup=*/false);
    run_scenario(p, [&] {
        p.fake->clear_log();
        on_main(p.app, [&] {
            kestro_lib::on_run_event(p.app,
                                     shell::ShellRunEvent{shell::ShellRunEvent::Kind::Reopen});
        });
    });
    EXPECT_TRUE(kestro_test::window_actions(*p.fake).empty());
}

}  // namespace
