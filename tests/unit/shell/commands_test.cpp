/*
 * Tests how command requests from web views are routed: to the program's command handler, to a
 * plugin through the "plugin:<name>|<command>" form, or refused by the access check, and checks
 * that each request is answered once. Answers records every answer as "ok" or "err" followed by
 * the JSON dump, so a test can compare the whole sequence. Requests are built directly with
 * detail::make_command_request, or they arrive as page messages through the fake backend.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/acl.hpp"
#include "shell/commands.hpp"
#include "shell/detail/bridge.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

using testing::make_test_app;
using testing::run_in_loop;

struct Answers {
    std::vector<std::string> list;
    // The callback captures this, so the Answers must outlive every request built with its sink.
    detail::CommandAnswer sink() {
        return [this](bool ok, const nlohmann::json& v) {
            list.push_back((ok ? "ok " : "err ") + v.dump());
        };
    }
};

class EchoPlugin : public Plugin {
  public:
    std::string name() const override { return "echo"; }
    bool handle_command(CommandRequest& request) override {
        // Any other command returns false, which the dispatcher turns into a "not found" answer.
        // For "say", the args {"text":"hi"} give ok "hi".
        if (request.command != "plugin:echo|say") return false;
        resolve_command(request, request.args["text"]);
        return true;
    }
};

TEST(Commands, RequestsReachTheProgramOrAPluginAndUnknownOnesAreRejected) {
    auto context = testing::test_context();
    // Grants every command sent below except "plugin:echo|whisper".
    context.runtime_authority = new_runtime_authority(
        {}, testing::test_access_table({"plugin:echo|say", "plugin:echo|shout",
                                        "plugin:echo|shout|loud", "plugin:echo", "plugin:nope|x"}));
    auto t = make_test_app(
        [](AppBuilder& b) {
            register_plugin(b, std::make_shared<EchoPlugin>());
            set_command_handler(b, [](CommandRequest request) {
                // Returning false for other commands lets them fall through to "Command <name> not
                // found", as check_for_updates does.
                if (request.command != "show_window") return false;
                resolve_command(request, nullptr);
                return true;
            });
        },
        std::move(context));
    Answers answers;
    run_in_loop(t.app, [&] {
        auto w = *build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/"));
        auto send = [&](std::string cmd, nlohmann::json args = nlohmann::json::object()) {
            detail::dispatch_command(
                t.app, detail::make_command_request(w, std::move(cmd), args, "https://d.test/",
                                                    answers.sink()));
        };
        send("show_window");
        send("check_for_updates");
        send("plugin:echo|say", {{"text", "hi"}});
        send("plugin:echo|shout");
        send("plugin:echo|shout|loud");  // the command ends at the next bar
        send("plugin:echo");
        send("plugin:nope|x");
        send("plugin:echo|whisper");  // not granted: refused before the set is looked at
    });
    // Traced in order: show_window is handled by the program, which answers null. "shout" reaches
    // the echo plugin, which declines it, and the message names only the part after the bar.
    // "shout|loud" is cut to "shout". A bare "plugin:echo" gives an empty command name. "nope" is
    // not registered, so the plugin is not found. The ungranted whisper is refused under its full
    // name.
    EXPECT_EQ(answers.list, (std::vector<std::string>{
                                "ok null",
                                R"(err "Command check_for_updates not found")",
                                R"(ok "hi")",
                                R"(err "Command shout not found")",
                                R"(err "Command shout not found")",
                                R"(err "Command  not found")",
                                R"(err "plugin nope not found")",
                                R"(err "Command plugin:echo|whisper not allowed by ACL")",
                            }));
}

// After the first answer, later resolve_command and reject_command calls are dropped: only "ok 1"
// reaches the sink, and command_answered turns true.
TEST(Commands, ARequestIsAnsweredOnceOnly) {
    auto t = make_test_app();
    Answers answers;
    run_in_loop(t.app, [&] {
        auto w = *build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/"));
        auto request = detail::make_command_request(w, "x", {}, "https://d.test/", answers.sink());
        EXPECT_FALSE(command_answered(request));
        resolve_command(request, 1);
        reject_command(request, "late");
        resolve_command(request, 2);
        EXPECT_TRUE(command_answered(request));
    });
    EXPECT_EQ(answers.list, (std::vector<std::string>{"ok 1"}));
}

TEST(Commands, PageMessagesBecomeRequestsAnsweredThroughTheirReply) {
    auto t = make_test_app([](AppBuilder& b) {
        set_command_handler(b, [](CommandRequest request) {
            if (request.command != "show_window") return false;
            resolve_command(request,
                            {{"from", request.page_url}, {"who", request.webview.label()}});
            return true;
        });
    });
    std::vector<std::string> replies;
    // The reply gets the answer as raw JSON text rather than a parsed value.
    auto reply = [&](bool ok, const std::string& json) {
        replies.push_back((ok ? "ok " : "err ") + json);
    };
    run_in_loop(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", "https://d.test/")));
        t.fake->page_message("main", "https://d.test/x", R"({"cmd":"show_window","args":{}})",
                             reply);
        t.fake->page_message("main", "https://d.test/x", R"({"cmd":"missing"})", reply);
        t.fake->page_message("main", "https://d.test/x", "not json", reply);
    });
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0], R"(ok {"from":"https://d.test/x","who":"main"})");
    EXPECT_EQ(replies[1], R"(err "Command missing not found")");
    // Text that is not JSON still gets an error reply. Only its prefix is checked, since the test
    // does not fix the parser's message.
    EXPECT_TRUE(replies[2].starts_with("err ")) << replies[2];
}

}  // namespace
}  // namespace shell
