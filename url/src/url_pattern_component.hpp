#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "url_pattern_matcher.hpp"
#include "url_pattern_parts.hpp"

namespace kurl::detail {

struct UrlPatternComponent {
    std::string pattern;  // normalised pattern string
    std::vector<std::string> group_names;
    bool has_regexp_groups = false;
    ComponentMatcher matcher;
};

// Throws PatternError for a malformed pattern, text the callback rejects or a regular expression
// that does not compile.
UrlPatternComponent compile_component(std::string_view input, const EncodingCallback& encode,
                                      const PatternOptions& options);

// Whether the protocol pattern matches any of the special schemes ("http", "file", ...), which
// decides how the rest of a pattern is read.
bool matches_special_scheme(const UrlPatternComponent& protocol);

}  // namespace kurl::detail
