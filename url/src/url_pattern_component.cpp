/*
 * Turns one component's pattern string into parts with the encoding callback, then builds from
 * those same parts the regular expression and matcher, the normalised pattern string, the group
 * names and a flag for regexp parts.
 */
#include "url_pattern_component.hpp"

#include <algorithm>

#include "url_pattern_regex.hpp"

namespace kurl::detail {

UrlPatternComponent compile_component(std::string_view input, const EncodingCallback& encode,
                                      const PatternOptions& options) {
    PartList parts = parse_pattern_string(input, options, encode);
    GeneratedRegexp regexp = generate_regexp(parts, options);
    UrlPatternComponent component;
    component.matcher = ComponentMatcher::build(parts, regexp, options.ignore_case);
    component.pattern = generate_pattern_string(parts, options);
    component.group_names = std::move(regexp.names);
    component.has_regexp_groups = std::any_of(
        parts.begin(), parts.end(), [](const Part& part) { return part.type == PartType::Regexp; });
    return component;
}

bool matches_special_scheme(const UrlPatternComponent& protocol) {
    // True at the first of the six special scheme names that the protocol's matcher accepts, false
    // if it accepts none.
    for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
        if (protocol.matcher.test(scheme)) return true;
    }
    return false;
}

}  // namespace kurl::detail
