// Every command-set call is decided by the access grant before it runs; the program's own
// commands are not.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page_calls.hpp"
#include "shell/acl.hpp"
#include "shell/commands.hpp"
#include "shell/window.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

using testing::make_test_app;
using testing::PageReplies;
using testing::run_in_loop;

// Page URL used to build every window and as the allowed origin in the cases.
constexpr const char* kDev = "http://127.0.0.1:3410/desktop/search";

// Expected answer text for a key the grant refuses; the raw literal keeps the quotes.
std::string refused(const std::string& key) {
    return R"(err "Command )" + key + R"( not allowed by ACL")";
}

// Test context whose runtime authority is built from an access table naming just these keys.
ApplicationContext granting(std::vector<std::string> keys) {
    auto context = testing::test_context();
    context.runtime_authority = new_runtime_authority({}, testing::test_access_table(keys));
    return context;
}

// The program's handler answers with what it saw, so that reaching it shows in the answer.
CommandHandler echo_handler() {
    // Answers only show_window, replying with the window label and page URL; any other command
    // returns false.
    return [](CommandRequest request) {
        if (request.command != "show_window") return false;
        resolve_command(request, request.webview.label() + " " + request.page_url);
        return true;
    };
}

// Refused calls include the window "other" despite an allowed URL, and a URL differing in host
// spelling, scheme or port. About:blank, a non-URL and an empty URL are also refused. Keys must
// match exactly: "Listen" is refused, while a capitalised prefix or leading space is "not found"
// instead. "plugin:core:window|close" is refused even though "plugin:window|close" is granted.
TEST(AccessGrant, CommandSetCallsAreDecidedByPageOriginWindowAndExactKey) {
    struct Case {
        const char* window;
        std::string url;
        std::string key;
        std::string answer;
    };
    const nlohmann::json listen_args = {{"event", "e"}, {"handler", 1}};
    const std::vector<Case> cases = {
        {"search", kDev, "plugin:event|listen", "ok 1"},
        {"main", "http://127.0.0.1:3410/a/b?q=1#f", "plugin:event|listen", "ok 2"},
        {"other", kDev, "plugin:event|listen", refused("plugin:event|listen")},
        {"main", "http://localhost:3410/", "plugin:event|listen", refused("plugin:event|listen")},
        {"main", "https://127.0.0.1:3410/", "plugin:event|listen", refused("plugin:event|listen")},
        {"main", "http://127.0.0.1:3411/", "plugin:event|listen", refused("plugin:event|listen")},
        {"main", "about:blank", "plugin:event|listen", refused("plugin:event|listen")},
        {"main", "not a url", "plugin:event|listen", refused("plugin:event|listen")},
        {"main", "", "plugin:event|listen", refused("plugin:event|listen")},
        // Commands the sets know but the grant does not name.
        {"main", kDev, "plugin:window|show", refused("plugin:window|show")},
        {"main", kDev, "plugin:dialog|open", refused("plugin:dialog|open")},
        // The key is compared byte for byte.
        {"main", kDev, "plugin:event|Listen", refused("plugin:event|Listen")},
        {"main", kDev, "Plugin:event|listen", "err \"Command Plugin:event|listen not found\""},
        {"main", kDev, "plugin:event|listen ", refused("plugin:event|listen ")},
        {"main", kDev, " plugin:event|listen", "err \"Command  plugin:event|listen not found\""},
        {"main", kDev, "plugin:core:window|close", refused("plugin:core:window|close")},
        {"main", kDev, "plugin:event|listen|x", refused("plugin:event|listen|x")},
    };
    // The grant names listen and close only.
    auto t = make_test_app({}, granting({"plugin:event|listen", "plugin:window|close"}));
    PageReplies replies;
    std::vector<std::string> actions;
    run_in_loop(t.app, [&] {
        for (const char* label : {"main", "search", "other"}) {
            ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder(label, kDev)));
        }
        t.fake->clear_log();
        for (const auto& c : cases) {
            // Every case sends the listen arguments, whatever the key.
            t.fake->page_message(c.window, c.url, testing::call_body(c.key, listen_args),
                                 replies.sink());
        }
        actions = t.fake->actions();
    });
    const auto answers = replies.list();
    // One answer per case, in the order sent.
    ASSERT_EQ(answers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(answers[i], cases[i].answer)
            << cases[i].window << " " << cases[i].url << " " << cases[i].key;
    }
    // A refused "close" never reached the window.
    EXPECT_EQ(actions, std::vector<std::string>{});
}

// The program's own command reaches the handler from a foreign origin and the window "other". A
// command-set call from the same page is still refused by the empty grant.
TEST(AccessGrant, ProgramCommandsReachTheHandlerFromAnyPageAndWindow) {
    auto t =
        make_test_app([](AppBuilder& b) { set_command_handler(b, echo_handler()); }, granting({}));
    PageReplies replies;
    run_in_loop(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("other", kDev)));
        testing::page_call(*t.fake, "other", "show_window", {}, replies,
                           "https://staging.example.com/x");
        testing::page_call(*t.fake, "other", "plugin:event|emit", {{"event", "e"}}, replies,
                           "https://staging.example.com/x");
    });
    EXPECT_EQ(replies.list(), (std::vector<std::string>{
                                  R"(ok "other https://staging.example.com/x")",
                                  refused("plugin:event|emit"),
                              }));
}

// With no authority, even listen is refused, while show_window still reaches the program's
// handler.
TEST(AccessGrant, WithoutAnAuthorityEveryCommandSetCallIsRefused) {
    auto context = testing::test_context();
    context.runtime_authority = nullptr;
    auto t = make_test_app([](AppBuilder& b) { set_command_handler(b, echo_handler()); },
                           std::move(context));
    PageReplies replies;
    run_in_loop(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", kDev)));
        testing::page_listen(*t.fake, "main", "e", 1, replies);
        testing::page_call(*t.fake, "main", "show_window", {}, replies, kDev);
    });
    EXPECT_EQ(replies.list(), (std::vector<std::string>{
                                  refused("plugin:event|listen"),
                                  std::string(R"(ok "main )") + kDev + "\"",
                              }));
}

}  // namespace
}  // namespace shell
