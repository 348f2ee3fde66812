/*
 * Tests the app's lifecycle against a fake backend: the setup hook and run events, exit codes,
 * reopen events, plugin initialisation at build and at run time, plugin config lookup, and running
 * work on the main thread from a worker. Each test builds an app with make_test_app, which can
 * configure the AppBuilder first, and then drives it. run_app_returning calls back with every
 * ShellRunEvent and returns the loop's exit code, while the test_app helpers run code inside the
 * loop. The death tests use the threadsafe style, so gtest runs the child by re-executing the test
 * binary rather than by forking a process that may already have threads.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/app.hpp"
#include "shell/menu.hpp"
#include "shell/os.hpp"
#include "shell/window.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

using testing::make_test_app;
using testing::run_in_loop;
using testing::start_in_loop;

// A plugin that appends its name to a shared vector when initialised and returns a fixed status,
// so tests can check the order of initialisation and make one fail.
class RecordingPlugin : public Plugin {
  public:
    // order is borrowed and must outlive the plugin. The default Status counts as success, as the
    // run-time registration test relies on.
    RecordingPlugin(std::string name, std::vector<std::string>* order, Status result = {})
        : name_(std::move(name)), order_(order), result_(std::move(result)) {}
    std::string name() const override { return name_; }
    Status initialize(const ShellApp&) override {
        // The name is recorded before the status is returned, so a failing plugin still shows up
        // in the order, as "fs" does in the build-failure test.
        order_->push_back(name_);
        return result_;
    }

  private:
    std::string name_;
    std::vector<std::string>* order_;
    Status result_;
};

// The hook and the run callback write to one vector, so {"setup on main", "ready", "exit 4"} shows
// that the hook ran once, on the main thread, before Ready.
TEST(AppRun, SetupHookRunsOnceOnTheMainThreadBeforeReady) {
    std::vector<std::string> seen;
    auto t = make_test_app([&](AppBuilder& b) {
        set_setup_hook(b, [&](const ShellApp& app) -> Status {
            seen.push_back(is_main_thread(app) ? "setup on main" : "setup elsewhere");
            return {};
        });
    });
    const int code = run_app_returning(t.app, [&](const ShellApp& app, const ShellRunEvent& e) {
        if (e.kind == ShellRunEvent::Kind::Ready) {
            seen.push_back("ready");
            // exit_app ends the loop with 4, which comes back both in the Exit event and as
            // run_app_returning's result.
            exit_app(app, 4);
        }
        if (e.kind == ShellRunEvent::Kind::Exit) {
            seen.push_back("exit " + std::to_string(e.exit_code));
        }
    });
    EXPECT_EQ(code, 4);
    EXPECT_EQ(seen, (std::vector<std::string>{"setup on main", "ready", "exit 4"}));
}

// A failing setup hook ends the process with code 101 and its message on stderr. If
// run_app_returning returned instead, the child would exit with 2 or 3, and the expectation would
// fail either way.
TEST(AppRunDeathTest, SetupErrorIsFatalWithItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ready_seen = false;
            auto t = make_test_app([](AppBuilder& b) {
                set_setup_hook(b, [](const ShellApp&) -> Status { return make_error("boom"); });
            });
            run_app_returning(t.app, [&](const ShellApp&, const ShellRunEvent& e) {
                if (e.kind == ShellRunEvent::Kind::Ready) ready_seen = true;
            });
            exit_process(ready_seen ? 2 : 3);
        },
        ::testing::ExitedWithCode(101), "Failed to setup app: boom");
}

// Unlike run_app_returning, run_app does not return here: the process exits with the code given to
// exit_app, 23.
TEST(AppRunDeathTest, RunAppExitsWithTheLoopsCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto t = make_test_app();
            run_app(t.app, [](const ShellApp& app, const ShellRunEvent& e) {
                if (e.kind == ShellRunEvent::Kind::Ready) exit_app(app, 23);
            });
        },
        ::testing::ExitedWithCode(23), "");
}

TEST(AppRun, ReopenReportsWhetherAWindowIsVisible) {
    auto t = make_test_app();
    std::vector<bool> reopened;
    (void)detail::post_to_main(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", "https://a.test/")));
        t.fake->reopen();
        ASSERT_TRUE(set_window_visible(*get_window_by_label(t.app, "main"), false));
        t.fake->reopen();
        exit_app(t.app, 0);
    });
    run_app_returning(t.app, [&](const ShellApp&, const ShellRunEvent& e) {
        if (e.kind == ShellRunEvent::Kind::Reopen) reopened.push_back(e.has_visible_windows);
    });
    EXPECT_EQ(reopened, (std::vector<bool>{true, false}));
}

// Plugins registered on the builder are initialised in registration order during the build and can
// then be found by name. The build also installs a default app menu whose first item is the
// submenu "Kestro".
TEST(AppBuild, InitialisesPluginsInOrderAndInstallsTheDefaultMenu) {
    std::vector<std::string> order;
    auto t = make_test_app([&](AppBuilder& b) {
        register_plugin(b, std::make_shared<RecordingPlugin>("opener", &order));
        register_plugin(b, std::make_shared<RecordingPlugin>("deep-link", &order));
        register_plugin(b, std::make_shared<RecordingPlugin>("dialog", &order));
    });
    EXPECT_EQ(order, (std::vector<std::string>{"opener", "deep-link", "dialog"}));
    EXPECT_NE(find_plugin(t.app, "deep-link"), nullptr);
    EXPECT_EQ(find_plugin(t.app, "updater"), nullptr);
    auto menu = t.fake->app_menu();
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(*get_submenu_text(menu->items.at(0)), "Kestro");
}

TEST(AppBuild, APluginInitialisationErrorFailsTheBuild) {
    std::vector<std::string> order;
    // The app is built directly rather than with make_test_app, so the test can see the build's
    // error.
    auto builder = new_app_builder(std::make_unique<fake::FakeBackend>());
    register_plugin(builder,
                    std::make_shared<RecordingPlugin>("fs", &order, make_error("no disk")));
    register_plugin(builder, std::make_shared<RecordingPlugin>("process", &order));
    auto built = build_app(std::move(builder), testing::test_context());
    ASSERT_FALSE(built);
    EXPECT_NE(built.error().message.find("no disk"), std::string::npos);
    // The build stops at the first failing plugin: "process" is never initialised, and the error
    // message carries the plugin's own "no disk".
    EXPECT_EQ(order, (std::vector<std::string>{"fs"}));
}

// On a built app, registration initialises the plugin at once and returns success. A second plugin
// named "updater" is refused without being initialised, and a plugin whose initialisation fails
// returns an error and cannot be found afterwards.
TEST(AppPlugins, RunTimeRegistrationInitialisesAtOnceAndRejectsADuplicateName) {
    std::vector<std::string> order;
    auto t = make_test_app([&](AppBuilder& b) {
        register_plugin(b, std::make_shared<RecordingPlugin>("opener", &order));
    });
    EXPECT_TRUE(register_plugin(t.app, std::make_shared<RecordingPlugin>("updater", &order)));
    EXPECT_EQ(order, (std::vector<std::string>{"opener", "updater"}));
    auto again = register_plugin(t.app, std::make_shared<RecordingPlugin>("updater", &order));
    ASSERT_FALSE(again);
    EXPECT_EQ(order.size(), 2u);  // the duplicate is not initialised
    // A plugin whose initialisation fails is not kept.
    EXPECT_FALSE(register_plugin(
        t.app, std::make_shared<RecordingPlugin>("global-shortcut", &order, make_error("x"))));
    EXPECT_EQ(find_plugin(t.app, "global-shortcut"), nullptr);
}

TEST(AppConfig, ReadPluginConfigCopiesTheEntryByExactKey) {
    auto context = testing::test_context();
    context.config.plugins["updater"] = {{"pubkey", "k"}, {"endpoints", {"https://u.test"}}};
    auto t = make_test_app({}, context);
    auto config = read_plugin_config(t.app, "updater");
    ASSERT_TRUE(config);
    EXPECT_EQ((*config)["pubkey"], "k");
    // Lookup is case-sensitive: "Updater" misses, and the error names the key exactly as it was
    // asked for.
    auto missing = read_plugin_config(t.app, "Updater");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "plugin config not found: Updater");
}

// From a worker, run_on_main_thread_and_wait blocks until the loop has run the function and
// returns its Result. The function sees is_main_thread, so the answer is 1.
TEST(AppMainThread, RunOnMainThreadWaitsForTheLoopsAnswerFromAWorker) {
    auto t = make_test_app();
    std::thread worker;
    start_in_loop(t.app, [&] {
        worker = std::thread([&] {
            auto answer = run_on_main_thread_and_wait<int>(
                t.app, [&]() -> Result<int> { return is_main_thread(t.app) ? 1 : 0; });
            EXPECT_TRUE(answer);
            EXPECT_EQ(*answer, 1);
            exit_app(t.app, 0);
        });
    });
    // Joined before the late calls, so the worker's call and its exit_app have finished and the
    // loop is over.
    worker.join();
    // After the loop, nothing can be posted any more.
    auto late = run_on_main_thread_and_wait<int>(t.app, [] { return Result<int>(1); });
    // The test thread was the loop thread, so it runs inline; a worker gets an error.
    EXPECT_TRUE(late);
    std::thread([&] {
        auto r = run_on_main_thread_and_wait<int>(t.app, [] { return Result<int>(1); });
        EXPECT_FALSE(r);
    }).join();
}

}  // namespace
}  // namespace shell
