// Canonicalises pieces of URL pattern components by driving the URL parser's own states, as the
// standard's state overrides do. Where a state override changes a state's behaviour, the input is
// adjusted instead: a "?" or "#" that would end the path or query is encoded up front, exactly as
// the overridden state would have encoded it.
#include "url_pattern_canonicalize.hpp"

#include "ascii.hpp"
#include "parser_state.hpp"
#include "url/host.hpp"
#include "url/percent_encoding.hpp"
#include "url/url.hpp"
#include "url_pattern_error.hpp"
#include "utf8.hpp"

namespace kurl::detail {
namespace {

// The basic URL parser always drops ASCII tab and newline; with a state override it trims nothing
// else.
std::string clean(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    }
    return to_valid_utf8(out);
}

std::string encode_chars(std::string_view value, std::string_view chars) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (chars.find(c) != std::string_view::npos) {
            percent_encode_append(out, std::string_view(&c, 1), EncodeSet::Component);
        } else {
            out += c;
        }
    }
    return out;
}

// A parser positioned on the dummy URL "https://dummy.invalid/" with its path emptied.
Parser dummy_parser(std::string_view input, State state) {
    Parser p;
    p.input = input;
    p.set_scheme("https");
    p.url.host = Host::domain("dummy.invalid");
    p.state = state;
    return p;
}

void run(Parser& p) {
    const auto end = static_cast<std::ptrdiff_t>(p.input.size());
    while (true) {
        const int c = p.at(p.pointer);
        switch (p.state) {
            case State::PathStart:
                path_start_state(p, c);
                break;
            case State::Path:
                path_state(p, c);
                break;
            case State::OpaquePath:
                opaque_path_state(p, c);
                break;
            case State::Query:
                query_state(p, c);
                break;
            case State::Fragment:
                fragment_state(p, c);
                break;
            default:
                return;  // not reached from the states these callbacks start in
        }
        if (p.pointer >= end) break;
        ++p.pointer;
    }
}

}  // namespace

std::string canonicalize_protocol(std::string_view value) {
    if (value.empty()) return {};
    auto url = parse_url(std::string(value) + "://dummy.invalid/");
    if (!url) fail("invalid protocol \"" + std::string(value) + "\"");
    return url->scheme();
}

std::string canonicalize_username(std::string_view value) {
    return percent_encode(to_valid_utf8(value), EncodeSet::Userinfo);
}

std::string canonicalize_password(std::string_view value) {
    return percent_encode(to_valid_utf8(value), EncodeSet::Userinfo);
}

// The host state under a hostname state override, for a special URL.
std::string canonicalize_hostname(std::string_view value) {
    if (value.empty()) return {};
    const std::string input = clean(value);
    std::string buffer;
    bool inside_brackets = false;
    for (char c : input) {
        if (c == ':' && !inside_brackets) fail("a hostname cannot contain a port");
        if (c == '/' || c == '?' || c == '#' || c == '\\') break;
        if (c == '[') inside_brackets = true;
        if (c == ']') inside_brackets = false;
        buffer += c;
    }
    if (buffer.empty()) fail("empty hostname");
    auto host = parse_host(buffer, false);
    if (!host) fail("invalid hostname \"" + std::string(value) + "\"");
    return serialize_host(*host);
}

std::string canonicalize_ipv6_hostname(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (char c : value) {
        if (!is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') {
            fail("invalid IPv6 hostname \"" + std::string(value) + "\"");
        }
        result += to_ascii_lower(c);
    }
    return result;
}

// The port state under a state override: it stops at the first non-digit, which is only an error
// when no digit came before it.
std::string canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
    if (value.empty()) return {};
    const std::string input = clean(value);
    unsigned long port = 0;
    std::size_t digits = 0;
    for (char c : input) {
        if (!is_ascii_digit(c)) break;
        port = port * 10 + static_cast<unsigned long>(c - '0');
        if (port > 65535) fail("port out of range: \"" + std::string(value) + "\"");
        ++digits;
    }
    if (digits == 0) fail("invalid port \"" + std::string(value) + "\"");
    if (protocol && default_port(*protocol) == port) return {};
    return std::to_string(port);
}

std::string canonicalize_pathname(std::string_view value) {
    if (value.empty()) return {};
    // Without a leading "/" the parser would add one; "/-" keeps it from doing so without letting
    // a leading "." or ".." collapse, and comes off again below.
    const bool leading_slash = value[0] == '/';
    std::string modified = leading_slash ? "" : "/-";
    modified += value;
    const std::string input = encode_chars(clean(modified), "?#");
    Parser p = dummy_parser(input, State::PathStart);
    run(p);
    std::string result = serialize_path(p.url);
    if (!leading_slash) result = result.size() >= 2 ? result.substr(2) : std::string();
    return result;
}

std::string canonicalize_opaque_pathname(std::string_view value) {
    if (value.empty()) return {};
    const std::string input = clean(value);
    Parser p = dummy_parser(input, State::OpaquePath);
    p.url.opaque_path = true;
    run(p);
    return p.url.opaque;
}

std::string canonicalize_search(std::string_view value) {
    if (value.empty()) return {};
    const std::string input = encode_chars(clean(value), "#");
    Parser p = dummy_parser(input, State::Query);
    p.url.query.emplace();
    run(p);
    return *p.url.query;
}

std::string canonicalize_hash(std::string_view value) {
    if (value.empty()) return {};
    const std::string input = clean(value);
    Parser p = dummy_parser(input, State::Fragment);
    p.url.fragment.emplace();
    run(p);
    return *p.url.fragment;
}

}  // namespace kurl::detail
