#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kurl {

enum class HostKind { Domain, IPv4, IPv6, Opaque, Empty };

using Ipv6Address = std::array<std::uint16_t, 8>;

// Only the member matching `kind` is meaningful; equality compares nothing else.
struct Host {
    HostKind kind = HostKind::Empty;
    std::string text;  // Domain or Opaque
    std::uint32_t ipv4 = 0;
    Ipv6Address ipv6{};

    static Host domain(std::string ascii);
    static Host opaque(std::string encoded);
    static Host empty() { return Host{}; }
    static Host from_ipv4(std::uint32_t address);
    static Host from_ipv6(const Ipv6Address& pieces);

    friend bool operator==(const Host& a, const Host& b);
};

// Domains and IPv4 come out as text, IPv6 in brackets, e.g. "[::1]".
std::string serialize_host(const Host& host);
std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const Ipv6Address& address);

// `input` is the raw (still percent-encoded) host text from a URL string. `is_opaque` is true for
// hosts of non-special schemes, which skip IDNA and IPv4 interpretation.
std::optional<Host> parse_host(std::string_view input, bool is_opaque);

// Lenient UTS #46 ToASCII (no hyphen, STD3 or DNS-length checks) that also rejects an empty
// result and forbidden domain code points such as "%" or "<". Input is UTF-8.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace kurl
