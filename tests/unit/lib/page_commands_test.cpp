/*
 * Tests page commands sent from the search window's page through the fake bridge. `call_from_page`
 * builds a fresh program without setup, optionally a hidden main window, and always a search
 * window. It then clears the log, delivers one message and records the reply, the window actions
 * and whether main ended up visible. Failures are injected through the `prepare` hook before the
 * program is built.
 */
#include "lib/page_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "shell/window.hpp"

namespace {

using kestro_test::make_program;
using kestro_test::on_main;
using kestro_test::run_scenario;
using kestro_test::window_actions;

struct Call {
    std::string answer;                // "ok <json>" or "err <json>"
    std::vector<std::string> actions;  // window actions it caused
    // Stays false when no main window exists.
    bool main_visible = false;
};

// One page call from the search window's page (so that "main" may be missing), as the bridge
// delivers it.
Call call_from_page(const std::string& body, bool with_main,
                    const std::function<void(shell::fake::FakeBackend&)>& prepare = {}) {
    // `prepare` runs on the fake backend before the program starts, which is where failing
    // operations are set up.
    auto p = make_program(prepare, /*with_setup=*/false);
    Call call;
    run_scenario(p, [&] {
        on_main(p.app, [&] {
            if (with_main) {
                shell::ShellWindowBuilder main("main", "http://127.0.0.1:3410/");
                main.options.visible = false;
                ASSERT_TRUE(shell::build_webview_window(p.app, std::move(main)));
            }
            ASSERT_TRUE(shell::build_webview_window(
                p.app,
                shell::ShellWindowBuilder("search", "http://127.0.0.1:3410/desktop/search")));
        });
        p.fake->clear_log();
        // The reply callback fills in `answer`, and the actions are read right after the message
        // is delivered.
        p.fake->page_message(
            "search", "http://127.0.0.1:3410/desktop/search", body,
            [&](bool ok, const std::string& json) { call.answer = (ok ? "ok " : "err ") + json; });
        call.actions = window_actions(*p.fake);
        if (auto main = p.fake->window("main")) call.main_visible = main->visible;
    });
    return call;
}

// The label argument names the search window, yet main is the one shown, which shows the arguments
// are ignored.
TEST(ShowWindow, ShowsAndFocusesMainAndResolvesWithNull) {
    // Arguments are not read.
    const auto call = call_from_page(R"({"cmd":"show_window","args":{"label":"search"}})", true);
    EXPECT_EQ(call.answer, "ok null");
    EXPECT_EQ(call.actions, (std::vector<std::string>{"show main", "focus main"}));
    EXPECT_TRUE(call.main_visible);
}

TEST(ShowWindow, EachFailureHasItsOwnText) {
    struct Case {
        const char* what;
        bool with_main;
        const char* failing_op;  // "" for none
        std::string answer;
        std::vector<std::string> actions;
        bool main_visible;
    };
    // If show fails, focus is never tried and main stays hidden. If focus fails, show has already
    // worked, so main is visible even though the call reports an error.
    const Case cases[] = {
        {"no main window", false, "", R"(err "Main window not found")", {}, false},
        {"show fails", true, "show", R"(err "Failed to show window: boom")", {"show main"}, false},
        {"focus fails",
         true,
         "focus",
         R"(err "Failed to set focus: boom")",
         {"show main", "focus main"},
         true},
    };
    for (const auto& c : cases) {
        const auto call = call_from_page(R"({"cmd":"show_window"})", c.with_main,
                                         [&](shell::fake::FakeBackend& fake) {
                                             // An empty `failing_op` is an empty C string, so this
                                             // test on its first character skips the injection.
                                             if (*c.failing_op)
                                                 fake.fail(c.failing_op, "main", "boom");
                                         });
        EXPECT_EQ(call.answer, c.answer) << c.what;
        EXPECT_EQ(call.actions, c.actions) << c.what;
        EXPECT_EQ(call.main_visible, c.main_visible) << c.what;
    }
}

// Names that differ only by case, a trailing space, a missing underscore, an extra letter or
// suffix, or that are empty, all get the shell's JSON-encoded "Command <name> not found" error and
// cause no window actions.
TEST(HandleInvoke, OnlyTheExactNamesAreTheProgramsAndTheShellRejectsTheRest) {
    for (const char* name :
         {"Show_Window", "show_window ", "showwindow", "show_windows", "check_for_updates2", ""}) {
        const auto call = call_from_page(
            nlohmann::json{{"cmd", name}, {"args", nlohmann::json::object()}}.dump(), true);
        EXPECT_EQ(call.answer,
                  "err " + nlohmann::json("Command " + std::string(name) + " not found").dump())
            << name;
        EXPECT_TRUE(call.actions.empty()) << name;
    }
}

}  // namespace
