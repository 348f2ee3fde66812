/*
 * Tests the helpers that decide why a load shows no page, word that reason for people, and build
 * the one-line log entry.
 */
#include "load_reason.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

// Only 502, 503 and 504 mean the server is unavailable, whatever the download and page flags say.
// 204 and 205 count as no content only while no page is shown. A download counts only when no page
// is shown and the status is not one of the unavailable ones.
TEST(ResponseWithoutPage, ARestartingServerAlwaysAnEmptyAnswerOrAFileOnlyWithoutAPage) {
    const struct {
        unsigned status;
        bool download;
        bool shows_page;
        std::optional<NoPage> why;
    } cases[] = {
        {200, false, false, std::nullopt},
        {200, false, true, std::nullopt},
        {404, false, false, std::nullopt},  // a page that says so
        {500, false, false, std::nullopt},
        {502, false, false, NoPage::ServerUnavailable},
        {503, false, true, NoPage::ServerUnavailable},
        {504, true, true, NoPage::ServerUnavailable},
        {501, false, false, std::nullopt},
        {505, false, false, std::nullopt},
        {204, false, false, NoPage::NoContent},
        {205, false, false, NoPage::NoContent},
        // Over a page WebKit keeps it, as a browser does: nothing to replace.
        {204, false, true, std::nullopt},
        {200, true, false, NoPage::Download},
        {200, true, true, std::nullopt},
        {204, true, false, NoPage::Download},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(response_without_page(c.status, c.download, c.shows_page), c.why)
            << c.status << " download " << c.download << " page " << c.shows_page;
    }
}

// The detail is the HTTP status for ServerUnavailable and the seconds for NoAnswer. Where the
// sentence has no number, it is ignored, as the 204 given with NoContent shows.
TEST(NoPageReason, SaysWhichInPlainWords) {
    const struct {
        NoPage why;
        unsigned detail;
        const char* reason;
    } cases[] = {
        {NoPage::NoContent, 204, "The server sent no page"},
        {NoPage::Download, 0, "The address is a download, not a page"},
        {NoPage::LeftWorkspace, 0, "The address led outside the workspace"},
        {NoPage::NoAnswer, 60, "No answer within 60 seconds"},
        {NoPage::NoAnswer, 3, "No answer within 3 seconds"},
        {NoPage::ServerUnavailable, 503, "The server is not available right now (HTTP 503)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(no_page_reason(c.why, c.detail), c.reason);
    }
}

// http and https addresses take WebKit's message as it is, or "unknown error" when it is empty.
// Any other scheme, in any letter case, gets the general sentence, followed by a colon and the
// message when there is one.
TEST(FailedLoadReason, WebKitsTextForAWebAddressAndWhatCannotBeShownForAnythingElse) {
    const struct {
        const char* address;
        const char* message;
        const char* reason;
    } cases[] = {
        {"http://127.0.0.1:3410/", "Could not connect to 127.0.0.1: Connection refused",
         "Could not connect to 127.0.0.1: Connection refused"},
        {"https://dash.example.test/", "", "unknown error"},
        {"blob:http://127.0.0.1:3410/0d6e", "", "The page could not be shown"},
        {"BLOB:http://127.0.0.1:3410/0d6e", "", "The page could not be shown"},
        {"data:text/html,x", "Bad data", "The page could not be shown: Bad data"},
        {"about:srcdoc", "", "The page could not be shown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failed_load_reason(c.address, c.message), c.reason) << c.address;
    }
}

TEST(LoadFailureLine, NamesTheWindowTheAddressAndTheReasonOnOneLine) {
    EXPECT_EQ(load_failure_line("main", "http://127.0.0.1:3410/", "The server sent no page"),
              "The page of window \"main\" could not be loaded: http://127.0.0.1:3410/ (The "
              "server sent no page)");
    // Newline, carriage return, tab and DEL each become a space, so the entry stays on one line.
    // The "\r\t" pair yields two spaces.
    EXPECT_EQ(load_failure_line("search", "http://h/", "first\nsecond\r\tthird\x7f"),
              "The page of window \"search\" could not be loaded: http://h/ (first second  "
              "third )");
}

}  // namespace
}  // namespace shell::gtk
