// States for userinfo, host and port of URLs written with "//".
#include "ascii.hpp"
#include "parser_state.hpp"
#include "url/percent_encoding.hpp"

namespace kurl::detail {
namespace {

// Backslash ends the authority only for special schemes.
bool ends_authority(const Parser& p, int c) {
    return c == kEof || c == '/' || c == '?' || c == '#' || (p.special && c == '\\');
}

}  // namespace

Step authority_state(Parser& p, int c) {
    if (c == '@') {
        // Only the last "@" ends the userinfo; earlier ones belong to it.
        if (p.at_sign_seen) p.buffer.insert(0, "%40");
        p.at_sign_seen = true;
        for (char b : p.buffer) {
            // password_token_seen lasts across every "@", so only the first ":" of the whole
            // userinfo splits username from password; later colons go into the password.
            if (b == ':' && !p.password_token_seen) {
                p.password_token_seen = true;
                continue;
            }
            auto& target = p.password_token_seen ? p.url.password : p.url.username;
            percent_encode_append(target, std::string_view(&b, 1), EncodeSet::Userinfo);
        }
        p.buffer.clear();
    } else if (ends_authority(p, c)) {
        // Userinfo followed by nothing, as in "user@/", is a failure.
        if (p.at_sign_seen && p.buffer.empty()) return Step::Failure;
        // Re-read what followed the userinfo as the host.
        p.pointer -= static_cast<std::ptrdiff_t>(p.buffer.size()) + 1;
        p.buffer.clear();
        p.state = State::Host;
    } else {
        p.buffer += static_cast<char>(c);
    }
    return Step::Continue;
}

Step host_state(Parser& p, int c) {
    // A ":" inside brackets belongs to an IPv6 address, not the port.
    if (c == ':' && !p.inside_brackets) {
        if (p.buffer.empty()) return Step::Failure;
        auto host = parse_host(p.buffer, !p.special);
        if (!host) return Step::Failure;
        p.url.host = std::move(*host);
        p.buffer.clear();
        p.state = State::Port;
    } else if (ends_authority(p, c)) {
        --p.pointer;
        // Non-special URLs may have an empty host: parse_host then goes through Host::opaque,
        // which returns the Empty kind.
        if (p.special && p.buffer.empty()) return Step::Failure;
        auto host = parse_host(p.buffer, !p.special);
        if (!host) return Step::Failure;
        p.url.host = std::move(*host);
        p.buffer.clear();
        p.state = State::PathStart;
    } else {
        if (c == '[') p.inside_brackets = true;
        if (c == ']') p.inside_brackets = false;
        p.buffer += static_cast<char>(c);
    }
    return Step::Continue;
}

Step port_state(Parser& p, int c) {
    if (is_ascii_digit(c)) {
        p.buffer += static_cast<char>(c);
        return Step::Continue;
    }
    if (!ends_authority(p, c)) return Step::Failure;
    if (!p.buffer.empty()) {
        unsigned long value = 0;
        for (char d : p.buffer) {
            // Checking inside the loop stops long digit runs before overflow; "65536" fails at its
            // last digit.
            value = value * 10 + static_cast<unsigned long>(d - '0');
            if (value > 65535) return Step::Failure;
        }
        auto port = static_cast<std::uint16_t>(value);
        // A port equal to the scheme's default is stored as none.
        if (default_port(p.url.scheme) == port) {
            p.url.port.reset();
        } else {
            p.url.port = port;
        }
        p.buffer.clear();
    }
    p.state = State::PathStart;
    // Steps back so PathStart sees the delimiter.
    --p.pointer;
    return Step::Continue;
}

}  // namespace kurl::detail
