#pragma once

#include <string>
#include <string_view>

namespace kurl::detail {

// Replaces each maximal ill-formed subsequence with U+FFFD, as a UTF-8 decoder does, so the rest
// of the parser may treat the input as well-formed.
std::string to_valid_utf8(std::string_view input);

}  // namespace kurl::detail
