// One interactive update check at a time: requests made while it runs join it.
#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "lib/page_commands.hpp"
#include "page_calls.hpp"
#include "shell/services.hpp"
#include "shell/window.hpp"
#include "test_app.hpp"
#include "updates/enabling_rule.hpp"
#include "updates/interactive_check.hpp"

namespace {

using kestro_test::eventually;

using namespace std::chrono_literals;

constexpr const char* kPage = "http://127.0.0.1:3410/";

shell::Task then_signal(shell::Task task, std::promise<void>* done) {
    co_await std::move(task);
    done->set_value();
}

TEST(JoinedUpdateCheck, RequestsWhileACheckRunsJoinItAndThePageCallsEndWithIt) {
    auto t = shell::testing::make_test_app([](shell::AppBuilder& b) {
        shell::register_plugin(b, shell::make_dialog_plugin());
        shell::set_command_handler(b, kestro_lib::handle_invoke);
    });
    t.fake->hold_dialogs(true);
    shell::testing::PageReplies replies;
    const auto check_from_page = [&] {
        shell::testing::page_call(*t.fake, "main", "check_for_updates", {}, replies);
    };
    const auto dialogs_shown = [&] {
        const auto log = t.fake->log();
        return std::count(log.begin(), log.end(), "dialog Kestro Updates");
    };
    shell::testing::play(t.app, [&] {
        (void)shell::run_on_main_thread_and_wait<int>(t.app, [&]() -> shell::Result<int> {
            EXPECT_TRUE(kestro_lib::setup_updates(t.app));  // no updater entry: not enabled
            EXPECT_TRUE(
                shell::build_webview_window(t.app, shell::ShellWindowBuilder("main", kPage)));
            return 0;
        });
        check_from_page();
        ASSERT_TRUE(eventually([&] { return t.fake->open_dialogs().size() == 1; }));

        // The menu and the tray join without a dialog of their own and without waiting.
        std::promise<void> menu, tray;
        shell::spawn_task(t.app, then_signal(kestro_lib::menu_check_updates_task(t.app), &menu));
        shell::spawn_task(t.app, then_signal(kestro_lib::tray_check_updates_task(t.app), &tray));
        EXPECT_EQ(menu.get_future().wait_for(5s), std::future_status::ready);
        EXPECT_EQ(tray.get_future().wait_for(5s), std::future_status::ready);

        for (int i = 0; i < 3; ++i) check_from_page();
        auto& run = *shell::get_state<kestro_lib::InteractiveUpdateCheck>(t.app).run;
        ASSERT_TRUE(eventually([&] {
            std::lock_guard lock(run.mutex);
            return run.waiting.size() == 3;
        }));
        EXPECT_EQ(t.fake->open_dialogs().size(), 1u);
        EXPECT_EQ(dialogs_shown(), 1);
        EXPECT_TRUE(replies.list().empty()) << "a page call ended before the check";

        ASSERT_TRUE(t.fake->answer_open_dialog(true));
        EXPECT_EQ(replies.wait_for(4), std::vector<std::string>(4, "ok null"));

        // Once it is over, the next request runs a check of its own.
        check_from_page();
        ASSERT_TRUE(eventually([&] { return t.fake->open_dialogs().size() == 1; }));
        ASSERT_TRUE(t.fake->answer_open_dialog(true));
        EXPECT_EQ(replies.wait_for(5), std::vector<std::string>(5, "ok null"));
    });
    EXPECT_EQ(dialogs_shown(), 2);
}

}  // namespace
