#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kurl::detail {

// Decides whether a domain must be read as IPv4: its last label is a number in any radix.
bool ends_in_a_number(std::string_view domain);

std::optional<std::uint32_t> parse_ipv4(std::string_view input);

}  // namespace kurl::detail
