#include "mail_link.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "url/percent_encoding.hpp"

namespace shell::detail {

namespace {

constexpr std::array<std::string_view, 5> kHeaders = {"to", "cc", "bcc", "subject", "body"};
// A line break would start a header of its own; NUL ends the text early in some programs.
constexpr std::string_view kLineBreaks("\r\n\0", 3);

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

bool holds_any(std::string_view text, std::string_view chars) {
    return text.find_first_of(chars) != std::string_view::npos;
}

// A "?" or "&" in an address is where a looser reader would start the query or a new field.
bool plain_addresses(std::string_view encoded) {
    const auto decoded = kurl::percent_decode(encoded);
    return !holds_any(decoded, "?&") && !holds_any(decoded, kLineBreaks);
}

bool plain_field(std::string_view field) {
    const auto equals = field.find('=');
    if (equals == std::string_view::npos) return false;
    const auto name = lower(kurl::percent_decode(field.substr(0, equals)));
    if (std::find(kHeaders.begin(), kHeaders.end(), name) == kHeaders.end()) return false;
    const auto value = field.substr(equals + 1);
    if (name == "body") return true;
    if (name == "subject") return !holds_any(kurl::percent_decode(value), kLineBreaks);
    return plain_addresses(value);
}

// `text` after the scheme's colon. A "#" is not taken as the start of a fragment: mail programs
// that read from the "?" to the end would take what follows it as fields.
// `loose` (the text already decoded once): a "?" after the first is a value's text, and so is a
// part without "=" between two "&", which names nothing a program could fill in.
bool plain_reading(std::string_view text, bool loose) {
    const auto mark = text.find('?');
    if (!plain_addresses(text.substr(0, mark))) return false;
    if (mark == std::string_view::npos) return true;
    auto query = text.substr(mark + 1);
    if (!loose && holds_any(query, "?")) return false;
    while (true) {
        const auto amp = query.find('&');
        const auto field = query.substr(0, amp);
        const bool text_only = loose && field.find('=') == std::string_view::npos;
        if (!text_only && !plain_field(field)) return false;
        if (amp == std::string_view::npos) return true;
        query.remove_prefix(amp + 1);
    }
}

}  // namespace

bool plain_mail_link(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const auto rest = text.substr(colon + 1);
    return plain_reading(rest, false) && plain_reading(kurl::percent_decode(rest), true);
}

}  // namespace shell::detail
