#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kurl::detail {

// The encoding callbacks of URL patterns: each runs a piece of one component through the URL
// parser the way the standard describes (a dummy "https://dummy.invalid/" URL and a state
// override) and returns it canonical. They throw PatternError where the URL parser fails.
std::string canonicalize_protocol(std::string_view value);
std::string canonicalize_username(std::string_view value);
std::string canonicalize_password(std::string_view value);
std::string canonicalize_hostname(std::string_view value);
std::string canonicalize_ipv6_hostname(std::string_view value);
std::string canonicalize_port(std::string_view value,
                              std::optional<std::string_view> protocol = std::nullopt);
std::string canonicalize_pathname(std::string_view value);
std::string canonicalize_opaque_pathname(std::string_view value);
std::string canonicalize_search(std::string_view value);
std::string canonicalize_hash(std::string_view value);

}  // namespace kurl::detail
