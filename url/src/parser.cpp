/*
 * Drives the URL parser. The raw input is cleaned first. Each character is then handed to the
 * function for the parser's current state, including one call at the position just past the end.
 * State functions share the Parser's pointer, buffer and url record. A state that steps the
 * pointer back makes the loop give the same character to the next state. Also holds the Windows
 * drive-letter tests and path shortening that the file and path states share.
 */
#include <utility>

#include "ascii.hpp"
#include "parser_state.hpp"
#include "utf8.hpp"

namespace kurl {
namespace detail {
namespace {

bool is_c0_control_or_space(char c) {
    // Covers every C0 control and the space itself.
    return static_cast<unsigned char>(c) <= 0x20;
}

// The input is read as code points first: a tab or newline inside a broken UTF-8 sequence
// splits it into two replacement characters rather than mending it.
std::string clean_input(std::string_view raw) {
    const std::string valid = to_valid_utf8(raw);
    std::string_view text = valid;
    while (!text.empty() && is_c0_control_or_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_c0_control_or_space(text.back())) text.remove_suffix(1);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Tabs and newlines are dropped anywhere in the input, not only at the ends, so "ht\ttp"
        // reads as "http".
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    }
    return out;
}

Step run_state(Parser& p, int c) {
    switch (p.state) {
        case State::SchemeStart:
            return scheme_start_state(p, c);
        case State::Scheme:
            return scheme_state(p, c);
        case State::NoScheme:
            return no_scheme_state(p, c);
        case State::SpecialRelativeOrAuthority:
            return special_relative_or_authority_state(p, c);
        case State::PathOrAuthority:
            return path_or_authority_state(p, c);
        case State::Relative:
            return relative_state(p, c);
        case State::RelativeSlash:
            return relative_slash_state(p, c);
        case State::SpecialAuthoritySlashes:
            return special_authority_slashes_state(p, c);
        case State::SpecialAuthorityIgnoreSlashes:
            return special_authority_ignore_slashes_state(p, c);
        case State::Authority:
            return authority_state(p, c);
        case State::Host:
            return host_state(p, c);
        case State::Port:
            return port_state(p, c);
        case State::File:
            return file_state(p, c);
        case State::FileSlash:
            return file_slash_state(p, c);
        case State::FileHost:
            return file_host_state(p, c);
        case State::PathStart:
            return path_start_state(p, c);
        case State::Path:
            return path_state(p, c);
        case State::OpaquePath:
            return opaque_path_state(p, c);
        case State::Query:
            return query_state(p, c);
        case State::Fragment:
            return fragment_state(p, c);
    }
    return Step::Failure;
}

}  // namespace

bool is_windows_drive_letter(std::string_view s) {
    // "|" is accepted as the separator too; path_state rewrites a first-segment "C|" to "C:".
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// The drive letter must end the input or be followed by a delimiter, so "C:x" does not count.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    char third = s[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

void shorten_path(UrlRecord& url) {
    auto& path = url.segments;
    // A drive letter is the root of a file path; ".." never climbs above it.
    if (url.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
        return;
    }
    // An empty path stays empty.
    if (!path.empty()) path.pop_back();
}

}  // namespace detail

std::optional<Url> parse_url(std::string_view input, const Url* base) {
    std::string cleaned = detail::clean_input(input);
    detail::Parser p;
    p.input = cleaned;
    p.base = base ? &base->record() : nullptr;
    const auto end = static_cast<std::ptrdiff_t>(cleaned.size());
    while (true) {
        if (detail::run_state(p, p.at(p.pointer)) == detail::Step::Failure) return std::nullopt;
        // The end test comes after the step, so each state also sees the past-the-end position and
        // can flush its buffer. A state that steps back there runs the next state at the same
        // position.
        if (p.pointer >= end) break;
        ++p.pointer;
    }
    return Url(std::move(p.url));
}

}  // namespace kurl
