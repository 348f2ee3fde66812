// What a granted but hostile page may not do through its commands: hand the system's URL handler
// anything but one plain URL, or send the events that only the shell's services send.
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page_calls.hpp"
#include "shell/acl.hpp"
#include "shell/deep_link.hpp"
#include "shell/events.hpp"
#include "shell/opener.hpp"
#include "shell/window.hpp"
#include "test_app.hpp"

namespace shell {
namespace {

using testing::PageReplies;

// Pages load from this origin. It falls under the development origin that `test_access_table`
// grants, so each call that carries it passes the command grant and reaches the opener's own
// checks.
constexpr const char* kPage = "http://127.0.0.1:3410/";

// Grants only `open_url`, to the same origins and windows as the default table. It adds a global
// opener scope of four globs, one each for the mailto, tel, http and https schemes. Every case
// below starts with one of these schemes, so the outcome turns on the URL's shape rather than its
// scheme.
ApplicationContext opener_context() {
    auto context = testing::test_context();
    auto table = testing::test_access_table({"plugin:opener|open_url"});
    table.global_scopes.emplace("opener", Scope{{{{"url", "mailto:*"}},
                                                 {{"url", "tel:*"}},
                                                 {{"url", "http://*"}},
                                                 {{"url", "https://*"}}},
                                                {}});
    // Replaces the default authority outright, so the event commands that `test_context` grants
    // are gone and `open_url` is the only command a page may call here.
    context.runtime_authority = new_runtime_authority({}, std::move(table));
    return context;
}

// Links that a page navigates to reach the system through the program's own hand-off, past the
// page command: every case goes both ways and is held to the same rule.
TEST(OpenerCommands, OnlyTextThatIsOnePlainUrlReachesTheSystem) {
    // One URL, and whether it must reach the fake's record of externally opened URLs (true) or be
    // refused (false).
    struct Case {
        std::string url;
        bool opened;
    };
    // The NUL case is built with an explicit length of 18 so that the zero byte and the `b` after
    // it stay in the string; a plain literal would stop at the NUL and leave an ordinary URL.
    const std::vector<Case> cases = {
        // A second line, or anything else a handler could split or read as more than the URL.
        {"https://x.test/a\nfile:///etc/passwd", false},
        {"https://x.test/a\r\nfile:///etc/passwd", false},
        {"https://x.test/a\tb", false},
        {"https://x.test/a b", false},
        {"https://x.test/a\x01", false},
        {"https://x.test/a\x7f", false},
        {std::string("https://x.test/a\0b", 18), false},
        {"https://x.test/ ", false},
        // In the scope's words but not a URL.
        {"https://", false},
        {"http://[::1/", false},
        {"https://x.test:99999/", false},
        // Mail with a file to take along, however the field name is written or hidden.
        {"mailto:a@x.test?attach=/etc/passwd", false},
        {"mailto:a@x.test?subject=Hi&ATTACHMENT=%2Fetc%2Fpasswd", false},
        {"mailto:a@x.test?Attachment=%2Fetc%2Fpasswd", false},
        {"mailto:a@x.test?Attach", false},
        {"mailto:a@x.test?%61ttach=/etc/passwd", false},
        {"mailto:a@x.test?%20attach=/etc/passwd", false},
        {"mailto:a@x.test#?attach=/etc/passwd", false},
        {"mailto:a@x.test?subject=Hi%26attach%3D%2Fetc%2Fpasswd", false},
        // Plain URLs still open, whatever their words say.
        {"mailto:a@x.test?subject=Hi", true},
        {"mailto:a@x.test?subject=attach&body=attachment", true},
        {"mailto:a@x.test?Subject=attached&CC=b@x.test", true},
        {"https://x.test/docs", true},
        {"https://x.test/attach?attach=/etc/passwd", true},
        {"https://x.test/a%0Ab?q=%20#f", true},
        {"https://b\xC3\xBC"
         "cher.test/\xE2\x82\xAC",
         true},
        {"tel:+4930123456", true},
    };
    // Registers the opener plugin on the fake backend under `opener_context`.
    auto t = testing::make_test_app([](AppBuilder& b) { register_plugin(b, make_opener_plugin()); },
                                    opener_context());
    // `replies` collects the page's answers in call order. `opened_by_page` snapshots the fake's
    // record after the page pass, and `opened_by_both` snapshots it after the program-side pass as
    // well.
    PageReplies replies;
    std::vector<std::string> opened_by_page;
    std::vector<std::string> hand_off_answers;
    std::vector<std::string> opened_by_both;
    testing::run_in_loop(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", kPage)));
        for (const auto& c : cases) {
            // Each case goes through the page command from window `main` with `kPage` as the
            // calling origin. Its answer lands in `replies` in the same order as `cases`.
            testing::page_call(*t.fake, "main", "plugin:opener|open_url", {{"url", c.url}}, replies,
                               kPage);
        }
        // One more call pairs a URL ending in a newline with a second `with` argument. The
        // expected refusal at the end quotes both values together.
        testing::page_call(*t.fake, "main", "plugin:opener|open_url",
                           {{"url", "https://x.test/\n"}, {"with", "xterm"}}, replies, kPage);
        // Lets every queued page call finish before the fake's record is read. Otherwise
        // `opened_by_page` could miss URLs still in flight.
        testing::drain_loop(t.app);
        opened_by_page = t.fake->opened_externally();
        for (const auto& c : cases) {
            // The program's own hand-off gets the same text. Its result is either success or an
            // error whose message is compared with the page refusal.
            const auto status = open_url_externally(t.app, c.url);
            hand_off_answers.push_back(status ? "ok" : status.error().message);
        }
        // The fake's record is cumulative, so each allowed URL appears once from the page pass and
        // once more from this pass.
        opened_by_both = t.fake->opened_externally();
    });
    // This runs after the loop has ended. The `+ 1` counts the extra `with` call.
    const auto answers = replies.wait_for(cases.size() + 1);
    ASSERT_EQ(answers.size(), cases.size() + 1);
    ASSERT_EQ(hand_off_answers.size(), cases.size());
    std::vector<std::string> expected_opened;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Both paths share one refusal text. The page answer carries it as a JSON string, so
        // control characters show up escaped: the newline case reads `\n` as two characters inside
        // `err "..."`.
        const auto refusal = "Not allowed to open url " + cases[i].url;
        EXPECT_EQ(answers[i], cases[i].opened ? "ok null" : "err " + nlohmann::json(refusal).dump())
            << cases[i].url;
        EXPECT_EQ(hand_off_answers[i], cases[i].opened ? "ok" : refusal) << cases[i].url;
        if (cases[i].opened) expected_opened.push_back(cases[i].url);
    }
    // The raw string keeps `\n` as the two-character JSON escape, not a real newline.
    EXPECT_EQ(answers.back(), R"(err "Not allowed to open url https://x.test/\n with xterm")");
    EXPECT_EQ(opened_by_page, expected_opened);
    auto twice = expected_opened;
    twice.insert(twice.end(), expected_opened.begin(), expected_opened.end());
    // Expected is the allowed list, in case order, repeated: the page pass, then the hand-off
    // pass.
    EXPECT_EQ(opened_by_both, twice);
}

TEST(PageEvents, TheShellsOwnEventsCannotComeFromAPage) {
    // Command name, event name, and whether the page's emit must succeed (true) or be refused
    // (false).
    struct Case {
        std::string command;
        std::string event;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"plugin:event|emit", kDeepLinkEvent, false},
        {"plugin:event|emit_to", kDeepLinkEvent, false},
        {"plugin:event|emit", "deep-link://other", false},
        {"plugin:event|emit", "deep-link://", false},
        // Page-to-page names that merely look alike are the pages' own.
        {"plugin:event|emit", "deep-link:/new-url", true},
        {"plugin:event|emit", "deep-link-new-url", true},
        {"plugin:event|emit_to", "app/deep-link://new-url", true},
    };
    auto t = testing::make_test_app();
    PageReplies replies;
    // The listener may run off the test thread, so `heard` is written and read under this mutex.
    std::mutex mutex;
    std::vector<std::string> heard;
    std::vector<std::string> page_log;
    testing::play(t.app, [&] {
        ASSERT_TRUE(build_webview_window(t.app, ShellWindowBuilder("main", kPage)));
        // This program-side listener should hear only the program's own emit at the end. A page
        // emit that slipped through would add a second entry.
        ASSERT_TRUE(listen_event(t.app, kDeepLinkEvent, [&](const EventPayload& p) {
            std::lock_guard lock(mutex);
            heard.push_back(p.json);
        }));
        // Pages may still listen for the shell's events.
        testing::page_listen(*t.fake, "main", kDeepLinkEvent, 1, replies);
        // The page's listen reply is the first answer. Waiting for it here keeps it at index 0,
        // ahead of the emit answers.
        ASSERT_EQ(replies.wait_for(1).size(), 1u);
        for (const auto& c : cases) {
            testing::page_call(
                *t.fake, "main", c.command,
                {{"event", c.event}, {"target", "main"}, {"payload", {"kestro://open/projects/x"}}},
                replies);
        }
        // All emit answers are in before the log is cleared. After the clear, `page_log` holds
        // only what the final program emit delivered to the page.
        replies.wait_for(cases.size() + 1);
        testing::drain_loop(t.app);
        t.fake->clear_log();
        // The program's own emit is untouched.
        ASSERT_TRUE(emit_event(t.app, kDeepLinkEvent, nlohmann::json{"kestro://open/from-system"}));
        testing::drain_loop(t.app);
        page_log = t.fake->log();
    });
    const auto answers = replies.list();
    ASSERT_EQ(answers.size(), cases.size() + 1);
    // Only the prefix is checked, since the listen reply carries an id whose value the test does
    // not fix.
    EXPECT_TRUE(answers[0].starts_with("ok ")) << answers[0];
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(answers[i + 1], cases[i].sent ? "ok null"
                                                : "err \"the event " + cases[i].event +
                                                      " is sent by the shell only, not by pages\"")
            << cases[i].command << " " << cases[i].event;
    }
    std::lock_guard lock(mutex);
    // The payload arrives as its JSON text, a one-element array.
    EXPECT_EQ(heard, std::vector<std::string>{R"(["kestro://open/from-system"])"});
    ASSERT_EQ(page_log.size(), 1u);
    EXPECT_NE(page_log[0].find("kestro://open/from-system"), std::string::npos) << page_log[0];
}

}  // namespace
}  // namespace shell
