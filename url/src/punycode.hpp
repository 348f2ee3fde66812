#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kurl::detail {

// The Punycode form (RFC 3492, without the "xn--" prefix) of a label of any length. ICU's own
// encoder gives up past 1,000 code points, a limit domain-to-ASCII does not have. Empty only if
// the label is so long that the encoder's counter would overflow.
std::optional<std::string> punycode_encode(std::u32string_view label);

}  // namespace kurl::detail
