/*
 * Words for a top-level load that left no page: which responses count as leaving none, the reason
 * for each NoPage case and for a failed load, and the single line printed on standard error.
 */
#include "load_reason.hpp"

#include <algorithm>
#include <cctype>

#include "navigation_stage.hpp"

namespace shell::gtk {

namespace {

// Control characters (a line break in a server's text) would split the line.
std::string one_line(std::string_view text) {
    std::string out(text);
    // Bytes below 0x20 and DEL become spaces; UTF-8 sequence bytes are 0x80 or above and stay.
    std::replace_if(
        out.begin(), out.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }, ' ');
    return out;
}

}  // namespace

std::optional<NoPage> response_without_page(unsigned status, bool download, bool shows_page) {
    // A gateway error counts even over a shown page, so 503 gives ServerUnavailable either way. A
    // download or 204/205 counts only while no page is shown, so 204 over a page gives nothing.
    if (status == 502 || status == 503 || status == 504) return NoPage::ServerUnavailable;
    if (shows_page) return std::nullopt;
    if (download) return NoPage::Download;
    if (status == 204 || status == 205) return NoPage::NoContent;
    return std::nullopt;
}

std::string no_page_reason(NoPage why, unsigned detail) {
    switch (why) {
        case NoPage::NoContent:
            return "The server sent no page";
        case NoPage::Download:
            return "The address is a download, not a page";
        case NoPage::LeftWorkspace:
            return "The address led outside the workspace";
        case NoPage::NoAnswer:
            return "No answer within " + std::to_string(detail) + " seconds";
        case NoPage::ServerUnavailable:
            return "The server is not available right now (HTTP " + std::to_string(detail) + ")";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "The server sent no page";
}

std::string failed_load_reason(std::string_view address, std::string_view message) {
    // A non-web address fails the same way on every try, so its reason says the page could not be
    // shown. A web address passes WebKit's message through.
    if (!is_web_address(address)) {
        std::string reason = "The page could not be shown";
        if (!message.empty()) reason += ": " + std::string(message);
        return reason;
    }
    return message.empty() ? "unknown error" : std::string(message);
}

std::string load_failure_line(std::string_view label, std::string_view address,
                              std::string_view reason) {
    return one_line("The page of window \"" + std::string(label) + "\" could not be loaded: " +
                    std::string(address) + " (" + std::string(reason) + ")");
}

}  // namespace shell::gtk
