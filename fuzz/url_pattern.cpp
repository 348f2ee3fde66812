// URL patterns, remote page patterns and glob patterns compiled from arbitrary text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "url/glob.hpp"
#include "url/remote_url_pattern.hpp"
#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace {

constexpr std::string_view kUrls[] = {
    "http://127.0.0.1:3410/a/b?q=1#top",
    "https://kestro.io/",
    "https://u:p@ex.io:8080/b/12",
    "kestro://dashboard",
    "file:///tmp/a%20b",
};

constexpr std::string_view kBase = "https://ex.io/b/";

constexpr std::string_view kLabels[] = {"main", "search", "", "main-2", "ß/\xff"};

// A fuzz-chosen pattern compiles to backtracking regular expressions whose cost grows
// exponentially with its groups and wildcards: compiling alone matches the protocol against the
// special schemes, and "****************x:" takes seconds there. The program compiles only its
// own fixed patterns, so here a pattern text with many group characters is not compiled, one
// with many groups in a component is compiled but not matched, and a URL with a long component
// (once parsed and percent-encoded) is not matched either.
constexpr std::size_t kMaxGroupChars = 12;
constexpr std::size_t kMaxGroups = 3;
constexpr std::size_t kComponentLimit = 12;

bool few_group_chars(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        if (c == '*' || c == '+' || c == '(' || c == '{' || c == ':') ++count;
    }
    return count <= kMaxGroupChars;
}

std::size_t group_tokens(std::string_view component) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < component.size(); ++i) {
        if (component[i] == '\\') {
            ++i;
        } else if (component[i] == ':' || component[i] == '*' || component[i] == '(') {
            ++count;
        }
    }
    return count;
}

// A URL that does not parse is never handed to a regular expression.
bool short_subject(std::string_view text, std::optional<std::string_view> base = std::nullopt) {
    const auto url = base ? kurl::parse_url(text, *base) : kurl::parse_url(text);
    if (!url) return true;
    const std::string components[] = {url->protocol(), url->username(), url->password(),
                                      url->hostname(), url->port(),     url->pathname(),
                                      url->search(),   url->hash()};
    for (const auto& component : components) {
        if (component.size() > kComponentLimit) return false;
    }
    return true;
}

bool cheap_to_match(const kurl::UrlPattern& p) {
    const std::array<const std::string*, 8> components = {
        &p.protocol(), &p.username(), &p.password(), &p.hostname(),
        &p.port(),     &p.pathname(), &p.search(),   &p.hash()};
    for (const auto* component : components) {
        if (group_tokens(*component) > kMaxGroups) return false;
    }
    return true;
}

void exercise(const kurl::UrlPattern& pattern, std::string_view input) {
    (void)pattern.has_regexp_groups();
    if (!cheap_to_match(pattern)) return;
    for (const auto text : kUrls) {
        FUZZ_CHECK(short_subject(text));
        const bool tested = pattern.test(text);
        const auto url = kurl::parse_url(text);
        FUZZ_CHECK(url.has_value());
        // The fast path over a parsed URL must agree with matching the text.
        FUZZ_CHECK(pattern.matches(*url) == tested);
        FUZZ_CHECK(pattern.exec(text).has_value() == tested);
    }
    if (short_subject(input)) (void)pattern.exec(input);
    if (short_subject(input, kBase)) (void)pattern.test(input, kBase);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (few_group_chars(input)) {
        if (auto pattern = kurl::UrlPattern::compile(input)) exercise(*pattern, input);
        if (auto pattern = kurl::UrlPattern::compile(
                input, kBase, kurl::UrlPatternOptions{.ignore_case = true})) {
            exercise(*pattern, input);
        }
        if (auto remote = kurl::parse_remote_url_pattern(input)) exercise(*remote, input);
    }

    // A first line as the pattern and the rest as text reaches matches() with related inputs.
    const auto newline = input.find('\n');
    const auto glob_text = input.substr(0, newline);
    if (auto glob = kurl::parse_glob_pattern(glob_text)) {
        for (const auto label : kLabels) (void)glob->matches(label);
        if (newline != std::string_view::npos) (void)glob->matches(input.substr(newline + 1));
        (void)glob->matches(glob_text);
    }
    return 0;
}
