// Modal dialogs: a task waits for its answer without holding a worker, and a page gets one save
// dialog per window at a time.
#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "page_calls.hpp"
#include "shell/dialog.hpp"
#include "shell/runtime.hpp"
#include "shell/services.hpp"
#include "shell/window.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

using kestro_test::eventually;

using namespace std::chrono_literals;

constexpr const char* kPage = "http://127.0.0.1:3410/";

// What a task saw of its dialogs, in order.
struct Answers {
    // Tasks add answers from worker threads while the test thread reads them, so both sides lock.
    std::mutex mutex;
    std::vector<bool> list;
    void add(bool ok) {
        std::lock_guard lock(mutex);
        list.push_back(ok);
    }
    std::vector<bool> get() {
        // Returns a copy taken under the lock, so callers can compare it without holding the
        // mutex.
        std::lock_guard lock(mutex);
        return list;
    }
};

// Asks one question and then shows one message, recording each result. Because of co_await, the
// second dialog opens only after the first is answered. DialogService is read from the app's
// state, so the dialog plugin must be registered.
Task ask_then_tell(ShellApp app, Answers* answers) {
    const auto& dialogs = get_state<DialogService>(app);
    answers->add(co_await ask_dialog(dialogs, "Update", "Install?", MessageKind::Info));
    answers->add(
        co_await show_message_dialog(dialogs, "Done", "ok", MessageKind::Info, MessageButtons::Ok));
}

// Completes the promise when a worker runs it, which shows that a worker was free.
Task signal(std::promise<void>* done) {
    done->set_value();
    co_return;
}

std::size_t worker_count() {
    // Uses hardware_concurrency, but at least 2, since it may report 0.
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

TEST(Dialogs, ATaskGetsTheAnswersOfTheDialogsTheLoopShows) {
    auto t =
        testing::make_test_app([](AppBuilder& b) { register_plugin(b, make_dialog_plugin()); });
    // The queued answers are given in order: false to "Update", then true to "Done". The log shows
    // the menu set during the build and then each dialog.
    t.fake->answer_dialogs({false, true});
    Answers answers;
    testing::play(t.app, [&] {
        spawn_task(t.app, ask_then_tell(t.app, &answers));
        EXPECT_TRUE(eventually([&] { return answers.get().size() == 2; }));
    });
    EXPECT_EQ(answers.get(), (std::vector<bool>{false, true}));
    EXPECT_EQ(t.fake->log(),
              (std::vector<std::string>{"set_app_menu", "dialog Update", "dialog Done"}));
    EXPECT_EQ(t.fake->off_main_thread_calls(), 0);
}

TEST(Dialogs, OpenDialogsHoldNoWorker) {
    auto t =
        testing::make_test_app([](AppBuilder& b) { register_plugin(b, make_dialog_plugin()); });
    t.fake->hold_dialogs(true);
    // Twice as many waiting tasks as there are workers to run them.
    const std::size_t waiting = 2 * worker_count();
    Answers answers;
    testing::play(t.app, [&] {
        for (std::size_t i = 0; i < waiting; ++i) spawn_task(t.app, ask_then_tell(t.app, &answers));
        ASSERT_TRUE(eventually([&] { return t.fake->open_dialogs().size() == waiting; }));
        std::promise<void> other;
        spawn_task(t.app, signal(&other));
        // With every waiting task parked on an open dialog, one more task must still run within 5
        // seconds.
        EXPECT_EQ(other.get_future().wait_for(5s), std::future_status::ready)
            << "a task waited for a worker while dialogs were open";
        // Each task goes on to its second dialog once its first is answered.
        for (std::size_t i = 0; i < waiting; ++i) ASSERT_TRUE(t.fake->answer_open_dialog(i % 2));
        // After the first round, each task has opened its second dialog, so again waiting dialogs
        // are open.
        ASSERT_TRUE(eventually([&] { return t.fake->open_dialogs().size() == waiting; }));
        for (std::size_t i = 0; i < waiting; ++i) ASSERT_TRUE(t.fake->answer_open_dialog(true));
        EXPECT_TRUE(eventually([&] { return answers.get().size() == 2 * waiting; }));
    });
    const auto seen = answers.get();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), static_cast<long>(waiting / 2));
    EXPECT_TRUE(t.fake->open_dialogs().empty());
}

// A dialog that goes away unanswered is a closed one for the task that waits on it, which goes on.
TEST(Dialogs, ADialogDroppedUnansweredAnswersClosed) {
    auto t =
        testing::make_test_app([](AppBuilder& b) { register_plugin(b, make_dialog_plugin()); });
    t.fake->hold_dialogs(true);
    Answers answers;
    testing::play(t.app, [&] {
        spawn_task(t.app, ask_then_tell(t.app, &answers));
        ASSERT_TRUE(eventually([&] { return t.fake->open_dialogs().size() == 1; }));
        // The dropped "Update" dialog answers false, and the task goes on to open "Done".
        ASSERT_TRUE(t.fake->drop_open_dialog());
        ASSERT_TRUE(eventually(
            [&] { return t.fake->open_dialogs() == std::vector<std::string>{"dialog Done"}; }));
        ASSERT_TRUE(t.fake->answer_open_dialog(true));
        EXPECT_TRUE(eventually([&] { return answers.get().size() == 2; }));
    });
    EXPECT_EQ(answers.get(), (std::vector<bool>{false, true}));
}

TEST(Dialogs, AWindowGetsOneSaveDialogAtATime) {
    auto context = testing::test_context();
    context.runtime_authority =
        new_runtime_authority({}, testing::test_access_table({"plugin:dialog|save"}));
    auto t = testing::make_test_app([](AppBuilder& b) { register_plugin(b, make_dialog_plugin()); },
                                    std::move(context));
    t.fake->hold_dialogs(true);
    testing::PageReplies replies;
    const nlohmann::json args{{"title", "Export"}};
    testing::play(t.app, [&] {
        (void)run_on_main_thread_and_wait<int>(t.app, [&]() -> Result<int> {
            EXPECT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", kPage)));
            EXPECT_TRUE(build_webview_window(t.app, ShellWindowBuilder("search", kPage)));
            return 0;
        });
        for (int i = 0; i < 3; ++i) {
            testing::page_call(*t.fake, "main", "plugin:dialog|save", args, replies);
        }
        // Another window's dialog is its own.
        testing::page_call(*t.fake, "search", "plugin:dialog|save", args, replies);
        // Lets the loop handle the queued page calls before the open dialogs are checked.
        testing::drain_loop(t.app);
        EXPECT_EQ(t.fake->open_dialogs(),
                  (std::vector<std::string>{"save_dialog Export", "save_dialog Export"}));
        const std::string refused = R"(err "A save dialog is already open in this window")";
        // Only the two refused calls from "main" have replied. The replies of the two open dialogs
        // wait for their answers.
        EXPECT_EQ(replies.wait_for(2), (std::vector<std::string>{refused, refused}));
        // Once the window's dialog is answered, the next one may open.
        ASSERT_TRUE(t.fake->answer_open_dialog(false));
        testing::page_call(*t.fake, "main", "plugin:dialog|save", args, replies);
        testing::drain_loop(t.app);
        EXPECT_EQ(t.fake->open_dialogs().size(), 2u);
        EXPECT_EQ(replies.wait_for(3), (std::vector<std::string>{refused, refused, "ok null"}));
        while (t.fake->answer_open_dialog(false)) {
        }
    });
    // Five calls, five replies: two refused and three answered once all dialogs are closed.
    EXPECT_EQ(replies.wait_for(5).size(), 5u);
}

}  // namespace
}  // namespace shell
