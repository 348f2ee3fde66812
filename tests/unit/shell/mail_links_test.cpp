// Mail links a page asks the system to open, or navigates to: only a plain message, read as RFC
// 6068 reads it and as mail programs that decode the text whole read it, reaches the mail program.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page_calls.hpp"
#include "shell/acl.hpp"
#include "shell/opener.hpp"
#include "shell/window.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

constexpr const char* kPage = "http://127.0.0.1:3410/";

ApplicationContext mail_opener_context() {
    auto context = testing::test_context();
    auto table = testing::test_access_table({"plugin:opener|open_url"});
    table.global_scopes.emplace("opener", Scope{{{{"url", "mailto:*"}}}, {}});
    context.runtime_authority = new_runtime_authority({}, std::move(table));
    return context;
}

struct MailCase {
    std::string url;
    bool opened;
};

const std::vector<MailCase> kMailCases = {
    // Fields a mail program would act on beyond writing a message.
    {"mailto:x%3Fattach=/etc/passwd%26to=a@example.com", false},
    {"mailto:a@example.com?subject=Hi&amp;attach=/etc/passwd", false},
    {"mailto:a@example.com?insert=/etc/passwd", false},
    {"mailto:a@example.com?subject=Hi&In-Reply-To=%3Cid@x.test%3E", false},
    {"mailto:a@example.com?from=boss@x.test", false},
    {"mailto:a@example.com?subject=Hi%26insert%3D%2Fetc%2Fpasswd", false},
    {"mailto:a@example.com?subject=Hi#&attach=/etc/passwd", false},
    {"mailto:a@example.com?subject=x%26attach%3D%2Fetc%2Fpasswd", false},
    {"mailto:a@example.com?body=x%26ATTACHMENT%3D%2Fetc%2Fpasswd", false},
    {"mailto:a@example.com?subject=x%26%2561ttach%3D%2Fetc%2Fpasswd", false},
    // A line break or NUL starts a header of its own, or ends the text early.
    {"mailto:a@example.com?subject=hi%0D%0ABcc:%20x@evil.example", false},
    {"mailto:a@example.com?subject=hi%0aBcc:%20x@evil.example", false},
    {"mailto:a@example.com?subject=hi%250D%250ABcc:%20x@evil.example", false},
    {"mailto:a@example.com?subject=hi%250ABcc%3A%20x@evil.example", false},
    {"mailto:a@example.com?cc=b@x.test%0D%0ABcc:x@evil.example", false},
    {"mailto:a@example.com?subject=hi%00", false},
    {"mailto:a%0A@example.com", false},
    // Addresses a looser reader would split into a query or another field.
    {"mailto:a%3Fb@example.com", false},
    {"mailto:a%26b@example.com", false},
    {"mailto:a@example.com?cc=b%26subject%3Dx@x.test", false},
    {"mailto:a@example.com?to=b%3Fc@x.test", false},
    // Not RFC 6068: a second "?", no query after the "?", fields without "=" or without a name.
    {"mailto:a@example.com?subject=Why?", false},
    {"mailto:a@example.com?", false},
    {"mailto:a@example.com?subject=Hi&", false},
    {"mailto:a@example.com?subject=Hi&&body=x", false},
    {"mailto:a@example.com?subject", false},
    {"mailto:a@example.com?=Hi", false},
    // A plain message, in any letter case, with its text as the person would write it.
    {"mailto:a@example.com", true},
    {"mailto:a@example.com,b@x.test?cc=c@x.test,d@x.test", true},
    {"mailto:?To=a@example.com&SUBJECT=Hi&Cc=b@x.test&bcc=c@x.test&Body=Hi", true},
    {"mailto:a@example.com?%73ubject=Hi", true},
    {"mailto:a@example.com?subject=", true},
    {"mailto:a@example.com?subject=Why%3F&body=Line%201%0D%0ALine%202%00", true},
    {"mailto:a@example.com?subject=Q%26A&body=Tom%20%26%20Jerry", true},
    {"mailto:a@example.com?subject=100%25%20attach", true},
    // Shared links and subjects whose encoded "&" and "=" are text, and the text "%0A" itself.
    {"mailto:?subject=Look&body=https%3A%2F%2Fexample.com%2Fp%3Fa%3D1%26b%3D2", true},
    {"mailto:friend@example.com?subject=Gift&body=See%20https%3A%2F%2Fshop.example%2Fitem%3Fid%3D7"
     "%26ref%3Dmail",
     true},
    {"mailto:a@example.com?subject=R%26D%3Dbudget", true},
    {"mailto:a@example.com?subject=Q%26A%3A%20x%3D1", true},
    {"mailto:a@example.com?subject=Use%20%250A%20for%20newlines", true},
    {"mailto:a@example.com?subject=Line%20ends%3A%20%250D%250A%20or%20%250A", true},
};

TEST(MailLinks, OnlyAPlainMessageReachesTheMailProgramThroughOpenUrl) {
    auto t = testing::make_test_app([](AppBuilder& b) { register_plugin(b, make_opener_plugin()); },
                                    mail_opener_context());
    testing::PageReplies replies;
    std::vector<std::string> opened;
    testing::run_in_loop(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", kPage)));
        for (const auto& c : kMailCases) {
            testing::page_call(*t.fake, "main", "plugin:opener|open_url", {{"url", c.url}}, replies,
                               kPage);
        }
        testing::drain_loop(t.app);
        opened = t.fake->opened_externally();
    });
    const auto answers = replies.wait_for(kMailCases.size());
    ASSERT_EQ(answers.size(), kMailCases.size());
    std::vector<std::string> expected_opened;
    for (std::size_t i = 0; i < kMailCases.size(); ++i) {
        const auto& c = kMailCases[i];
        const auto refusal = "err " + nlohmann::json("Not allowed to open url " + c.url).dump();
        EXPECT_EQ(answers[i], c.opened ? "ok null" : refusal) << c.url;
        if (c.opened) expected_opened.push_back(c.url);
    }
    EXPECT_EQ(opened, expected_opened);
}

// A mail link the page navigates to is handed off by the program, past the page command.
TEST(MailLinks, TheProgramsOwnHandOffHoldsNavigatedMailLinksToTheSameRule) {
    auto t = testing::make_test_app([](AppBuilder& b) { register_plugin(b, make_opener_plugin()); },
                                    mail_opener_context());
    std::vector<std::string> opened;
    testing::run_in_loop(t.app, [&] {
        for (const auto& c : kMailCases) {
            const auto status = open_url_externally(t.app, c.url);
            EXPECT_EQ(status ? "ok" : status.error().message,
                      c.opened ? "ok" : "Not allowed to open url " + c.url);
        }
        opened = t.fake->opened_externally();
    });
    std::vector<std::string> expected_opened;
    for (const auto& c : kMailCases) {
        if (c.opened) expected_opened.push_back(c.url);
    }
    EXPECT_EQ(opened, expected_opened);
}

}  // namespace
}  // namespace shell
