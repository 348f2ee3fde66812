#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "url_pattern_parts.hpp"

namespace kurl::detail {

// "[^<delimiter>]+?": what ":name" matches without a custom expression.
std::string segment_wildcard_regexp(const PatternOptions& options);
inline constexpr std::string_view kFullWildcardRegexp = ".*";

std::string escape_regexp_string(std::string_view input);

struct GeneratedRegexp {
    std::string source;              // ECMAScript syntax, anchored with ^ and $
    std::vector<std::string> names;  // capture group i + 1 belongs to names[i]
};

GeneratedRegexp generate_regexp(const PartList& parts, const PatternOptions& options);

}  // namespace kurl::detail
