/*
 * The rules behind the error page's tries: the growing delay, which address to try, when a change
 * of the network calls for a try at once, how long a load may wait for an answer, and the page's
 * HTML. No function keeps state of its own; the caller holds the attempt count and the last
 * network availability.
 */
#include "load_retry.hpp"

#include <glib.h>

#include <algorithm>
#include <charconv>

#include "navigation_stage.hpp"

namespace shell::gtk {

namespace {

constexpr std::chrono::seconds kFirstDelay{2};
constexpr std::chrono::seconds kLongestDelay{60};
constexpr std::chrono::seconds kAnswerLimit{60};

std::string escaped(std::string_view text) {
    // Escapes &, <, > and quotes, so no text or href value can break out of the markup; the buffer
    // is freed after the copy.
    char* out = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
    std::string result(out);
    g_free(out);
    return result;
}

}  // namespace

std::chrono::seconds load_retry_delay(unsigned attempt) {
    // Doubling from the first delay; past six doublings the cap has long been reached.
    const auto doubled = kFirstDelay * (1LL << std::min(attempt, 6U));
    return std::min<std::chrono::seconds>(doubled, kLongestDelay);
}

std::string retry_address(std::string_view failed, std::string_view last_loaded,
                          std::string_view first_page) {
    if (is_web_address(failed)) return std::string(failed);
    if (is_web_address(last_loaded)) return std::string(last_loaded);
    return std::string(first_page);
}

bool network_returned(bool& was_available, bool available) {
    // Only unavailable to available counts; the stored value changes on every call, so two true
    // reports give true once.
    const bool returned = available && !was_available;
    was_available = available;
    return returned;
}

std::chrono::seconds answer_limit(const char* setting) {
    if (!setting) return kAnswerLimit;
    const std::string_view text(setting);
    unsigned seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Trailing text, zero or more than 60 falls back to 60 s: "5" gives 5 s, "5s" gives 60.
    if (error != std::errc() || end != text.data() + text.size() || seconds == 0 ||
        seconds > kAnswerLimit.count()) {
        return kAnswerLimit;
    }
    return std::chrono::seconds(seconds);
}

std::string load_error_page(std::string_view address, std::string_view reason,
                            std::string_view retry) {
    return R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="color-scheme" content="light">
<title>Workspace not reachable</title>
<style>
html { background: #f4f5f7; color: #1d2330; height: 100%;
       font: 15px/1.5 "Cantarell", "Noto Sans", "DejaVu Sans", sans-serif; }
body { margin: 0; min-height: 100%; display: flex; align-items: center; justify-content: center; }
main { max-width: 36em; margin: 2em; padding: 2em 2.5em; background: #fff; border-radius: 10px;
       box-shadow: 0 1px 4px rgba(0, 0, 0, 0.15); }
h1 { font-size: 1.4em; margin: 0 0 0.8em; }
p { margin: 0.5em 0; }
code { font-family: "DejaVu Sans Mono", monospace; word-break: break-all; }
a.retry { display: inline-block; margin-top: 1.2em; padding: 0.5em 1.5em; border-radius: 6px;
          background: #2d5fd3; color: #fff; text-decoration: none; font-weight: bold; }
a.retry:hover, a.retry:focus { background: #1f4bb0; }
</style></head>
<body><main>
<h1>Your workspace could not be reached</h1>
<p>Address: <code>)" +
           escaped(address) + R"(</code></p>
<p>Reason: )" +
           escaped(reason) + R"(</p>
<p>Kestro tries again by itself and shows the workspace as soon as it answers.</p>
<a class="retry" href=")" +
           escaped(retry) + R"(">Try again</a>
</main></body></html>
)";
}

}  // namespace shell::gtk
