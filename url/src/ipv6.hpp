#pragma once

#include <optional>
#include <string_view>

#include "url/host.hpp"

namespace kurl::detail {

// `input` is the text between the brackets.
std::optional<Ipv6Address> parse_ipv6(std::string_view input);

}  // namespace kurl::detail
