#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kurl::detail {

// The capture groups of an ECMAScript regular expression and their numbers once rewritten for
// ICU. ICU fails a back-reference to a group that has not taken part; ECMAScript matches "". So
// every group that is referred to is followed by an empty "marker" group, which is set exactly
// when the group is, and the reference tests the marker first. Markers shift ICU's numbering.
struct RegexGroups {
    std::vector<std::string> names;   // per group, "" when unnamed
    std::vector<int32_t> icu_number;  // per group
    std::vector<int32_t> icu_marker;  // per group; 0 when nothing refers to it

    std::size_t count() const { return names.size(); }
};

// Throws PatternError for invalid, duplicate or unknown group names and for a numbered
// back-reference beyond the last group.
RegexGroups scan_groups(std::string_view source);

}  // namespace kurl::detail
