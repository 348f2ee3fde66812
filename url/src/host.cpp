/*
 * Builds, compares, serializes and parses URL hosts of five kinds. parse_host chooses a route from
 * the input's shape. Bracketed text goes to the IPv6 parser. Opaque input is checked for forbidden
 * code points and percent-encoded. Other text is percent-decoded and converted with
 * domain_to_ascii, then read as IPv4 if its last label is a number, otherwise kept as a domain.
 * serialize_host turns each kind back into text, handing the address kinds to their own
 * serializers.
 */
#include "url/host.hpp"

#include <utility>

#include "code_points.hpp"
#include "ipv4.hpp"
#include "ipv6.hpp"
#include "url/percent_encoding.hpp"

namespace kurl {

Host Host::domain(std::string ascii) {
    Host h;
    h.kind = HostKind::Domain;
    h.text = std::move(ascii);
    return h;
}

Host Host::opaque(std::string encoded) {
    // Empty input yields the Empty kind, not an Opaque with empty text, so it compares equal to
    // Host::empty().
    if (encoded.empty()) return empty();
    Host h;
    h.kind = HostKind::Opaque;
    h.text = std::move(encoded);
    return h;
}

Host Host::from_ipv4(std::uint32_t address) {
    Host h;
    h.kind = HostKind::IPv4;
    h.ipv4 = address;
    return h;
}

Host Host::from_ipv6(const Ipv6Address& pieces) {
    Host h;
    h.kind = HostKind::IPv6;
    h.ipv6 = pieces;
    return h;
}

// Only the field belonging to the kind is compared; two Empty hosts are always equal.
bool operator==(const Host& a, const Host& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case HostKind::Domain:
        case HostKind::Opaque:
            return a.text == b.text;
        case HostKind::IPv4:
            return a.ipv4 == b.ipv4;
        case HostKind::IPv6:
            return a.ipv6 == b.ipv6;
        case HostKind::Empty:
            return true;
    }
    return false;
}

std::string serialize_host(const Host& host) {
    switch (host.kind) {
        case HostKind::Domain:
        case HostKind::Opaque:
            return host.text;
        case HostKind::IPv4:
            return serialize_ipv4(host.ipv4);
        case HostKind::IPv6:
            return serialize_ipv6(host.ipv6);
        case HostKind::Empty:
            return {};
    }
    return {};
}

namespace {

std::optional<Host> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (detail::is_forbidden_host_code_point(c)) return std::nullopt;
    }
    return Host::opaque(percent_encode(input, EncodeSet::C0Control));
}

}  // namespace

std::optional<Host> parse_host(std::string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        // A lone "[" or text without a closing "]" fails; requiring size two also keeps size() - 2
        // from wrapping.
        if (input.size() < 2 || input.back() != ']') return std::nullopt;
        auto address = detail::parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return std::nullopt;
        return Host::from_ipv6(*address);
    }
    if (is_opaque) return parse_opaque_host(input);

    // Decoding comes first, so "EX%41MPLE" becomes "EXAMPLE" and then "example".
    auto ascii = domain_to_ascii(percent_decode(input));
    if (!ascii) return std::nullopt;
    if (detail::ends_in_a_number(*ascii)) {
        auto address = detail::parse_ipv4(*ascii);
        if (!address) return std::nullopt;
        return Host::from_ipv4(*address);
    }
    return Host::domain(std::move(*ascii));
}

}  // namespace kurl
