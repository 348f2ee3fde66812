// Page messages as the bridge delivers them: decoding, routing and the single answer.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "page_calls.hpp"
#include "shell/commands.hpp"
#include "shell/window.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

using testing::make_test_app;
using testing::PageReplies;
using testing::run_in_loop;

// Records every command the handler sees as name, argument JSON and page URL, and answers only
// show_window itself; for any other name it returns false so the shell gives its not-found reply.
struct Seen {
    std::vector<std::string> commands;
    CommandHandler handler() {
        return [this](CommandRequest request) {
            commands.push_back(request.command + " " + request.args.dump() + " " +
                               request.page_url);
            if (request.command != "show_window") return false;
            // Answers with a JSON null before returning true, which the reply sink records as ok
            // null.
            resolve_command(request, nullptr);
            return true;
        };
    }
};

// Builds depth opening brackets followed by as many closing ones, for example depth 2 gives [[]],
// to probe deeply nested input.
std::string nested_array(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(PageMessages, OnlyACommandNameWithObjectArgumentsIsDecoded) {
    struct Case {
        std::string body;
        std::string answer;  // "" when the handler takes it
    };
    // Every malformed body gets this same answer, whatever the reason it is malformed.
    const std::string invalid = R"(err "invalid command message")";
    const std::vector<Case> cases = {
        {R"({"cmd":"show_window","args":{"x":1}})", ""},
        {R"({"cmd":"show_window"})", ""},  // no arguments: an empty object
        {"", invalid},
        {"not json", invalid},
        {R"({"cmd":"show_window")", invalid},  // cut short
        {R"({"cmd":"show_window"} trailing)", invalid},
        {"[]", invalid},
        {R"("show_window")", invalid},
        {"null", invalid},
        {R"({"args":{}})", invalid},
        {R"({"cmd":5,"args":{}})", invalid},
        {R"({"cmd":null})", invalid},
        {R"({"cmd":"show_window","args":[1]})", invalid},
        {R"({"cmd":"show_window","args":"x"})", invalid},
        {R"({"cmd":"show_window","args":null})", invalid},
        {R"({"cmd":"show_window","args":{"deep":)" + nested_array(5000) + "}}", invalid},
    };
    Seen seen;
    auto t = make_test_app([&](AppBuilder& b) { set_command_handler(b, seen.handler()); });
    PageReplies replies;
    run_in_loop(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/")));
        // All messages share one page URL and one reply sink, so the answers come back in case
        // order and are matched by index below.
        for (const auto& c : cases)
            t.fake->page_message("main", "https://d.test/", c.body, replies.sink());
    });
    const auto answers = replies.list();
    ASSERT_EQ(answers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Cases the handler takes are answered by it with null, which the sink records as ok null.
        const auto expected = cases[i].answer.empty() ? "ok null" : cases[i].answer;
        EXPECT_EQ(answers[i], expected) << cases[i].body.substr(0, 80);
    }
    // Only the two well-formed messages reach the handler, and a missing args field arrives as an
    // empty object.
    EXPECT_EQ(seen.commands, (std::vector<std::string>{
                                 R"(show_window {"x":1} https://d.test/)",
                                 "show_window {} https://d.test/",
                             }));
}

TEST(PageMessages, ProgramCommandsGoToTheHandlerAndUnknownOnesAreNotFound) {
    Seen seen;
    auto t = make_test_app([&](AppBuilder& b) { set_command_handler(b, seen.handler()); });
    PageReplies replies;
    run_in_loop(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/")));
        // The handler receives the URL of the calling page, query included, not the window's
        // starting URL.
        testing::page_call(*t.fake, "main", "show_window", {{"ignored", true}}, replies,
                           "https://d.test/page?q=1");
        // Command names match exactly: a different case or a trailing space still reaches the
        // handler, which declines, and the shell answers not found quoting the name unchanged.
        testing::page_call(*t.fake, "main", "Show_Window", {}, replies);
        testing::page_call(*t.fake, "main", "show_window ", {}, replies);
        // Names with the plugin: prefix are checked against the access table instead and refused
        // there, so the handler never sees them.
        testing::page_call(*t.fake, "main", "plugin:nope|x", {}, replies);
        testing::page_call(*t.fake, "main", "plugin:event|nope", {}, replies);
    });
    EXPECT_EQ(replies.list(), (std::vector<std::string>{
                                  "ok null",
                                  R"(err "Command Show_Window not found")",
                                  R"(err "Command show_window  not found")",
                                  R"(err "Command plugin:nope|x not allowed by ACL")",
                                  R"(err "Command plugin:event|nope not allowed by ACL")",
                              }));
    // The program sees the page that called; command sets never reach it.
    EXPECT_EQ(seen.commands, (std::vector<std::string>{
                                 R"(show_window {"ignored":true} https://d.test/page?q=1)",
                                 "Show_Window {} http://127.0.0.1:3410/",
                                 "show_window  {} http://127.0.0.1:3410/",
                             }));
}

TEST(PageMessages, EachCallIsAnsweredExactlyOnce) {
    // Threads the handler starts for late answers; they are joined before the replies are read.
    std::vector<std::thread> answerers;
    auto t = make_test_app([&](AppBuilder& b) {
        set_command_handler(b, [&](CommandRequest request) {
            if (request.command == "twice") {
                // A second answer to an already answered call is dropped, so only ok 1 reaches the
                // page.
                resolve_command(request, 1);
                reject_command(request, "again");
                return true;
            }
            if (request.command == "answered_then_declined") {
                resolve_command(request, 2);
                return false;  // the shell's "not found" must not follow
            }
            if (request.command == "later") {
                // Answered from another thread after the handler has returned.
                answerers.emplace_back([request] { resolve_command(request, 3); });
                return true;
            }
            return false;
        });
    });
    PageReplies replies;
    run_in_loop(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/")));
        for (const char* cmd : {"twice", "answered_then_declined", "later", "unknown"}) {
            testing::page_call(*t.fake, "main", cmd, {}, replies);
        }
    });
    // Joining first makes sure the late answer was sent; wait_for then also allows up to five
    // seconds for all four.
    for (auto& a : answerers) a.join();
    auto answers = replies.wait_for(4);
    // Sorted because the late answer comes from another thread, so the arrival order is not fixed.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::string>{"err \"Command unknown not found\"", "ok 1",
                                                 "ok 2", "ok 3"}));
}

}  // namespace
}  // namespace shell
