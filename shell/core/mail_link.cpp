#include "mail_link.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "url/percent_encoding.hpp"

namespace shell::detail {

namespace {

constexpr std::array<std::string_view, 5> kHeaders = {"to", "cc", "bcc", "subject", "body"};
// Fields that make a mail program do more than write a message: take in a file.
constexpr std::array<std::string_view, 3> kActingFields = {"attach", "attachment", "insert"};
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

template <std::size_t N>
bool is_one_of(const std::string& name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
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
    if (!is_one_of(name, kHeaders)) return false;
    const auto value = field.substr(equals + 1);
    if (name == "body") return true;
    if (name == "subject") return !holds_any(kurl::percent_decode(value), kLineBreaks);
    return plain_addresses(value);
}

// `text` after the scheme's colon, read by RFC 6068. A "#" is not taken as the start of a
// fragment: mail programs that read from the "?" to the end would take what follows it as fields.
bool plain_reading(std::string_view text) {
    const auto mark = text.find('?');
    if (!plain_addresses(text.substr(0, mark))) return false;
    if (mark == std::string_view::npos) return true;
    auto query = text.substr(mark + 1);
    if (holds_any(query, "?")) return false;
    while (true) {
        const auto amp = query.find('&');
        if (!plain_field(query.substr(0, amp))) return false;
        if (amp == std::string_view::npos) return true;
        query.remove_prefix(amp + 1);
    }
}

// A line break followed by "Name:" starts a header line of its own.
bool starts_header_line(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        auto j = i + 1;
        if (text[i] == '\r' && j < text.size() && text[j] == '\n') ++j;
        const auto name_start = j;
        while (j < text.size() && text[j] > ' ' && text[j] < 127 && text[j] != ':') ++j;
        if (j > name_start && j < text.size() && text[j] == ':') return true;
    }
    return false;
}

// The text decoded whole once, as some mail programs read it: an encoded "&" or "=" in a subject
// or body is then a field boundary, so a shared link's own parameters become fields of their own.
// Those are harmless unless a program acts on them, and a twice-decoded value is harmless unless
// it starts a header line.
bool harmless_when_decoded_whole(std::string_view decoded) {
    const auto mark = decoded.find('?');
    if (mark == std::string_view::npos) return true;
    auto query = decoded.substr(mark + 1);
    while (true) {
        const auto amp = query.find('&');
        const auto field = query.substr(0, amp);
        const auto equals = field.find('=');
        if (equals != std::string_view::npos) {
            const auto name = lower(kurl::percent_decode(field.substr(0, equals)));
            if (is_one_of(name, kActingFields)) return false;
            if (name != "body" &&
                starts_header_line(kurl::percent_decode(field.substr(equals + 1))))
                return false;
        }
        if (amp == std::string_view::npos) return true;
        query.remove_prefix(amp + 1);
    }
}

}  // namespace

bool plain_mail_link(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const auto rest = text.substr(colon + 1);
    return plain_reading(rest) && harmless_when_decoded_whole(kurl::percent_decode(rest));
}

}  // namespace shell::detail
