#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kurl::detail {

enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class PartModifier { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
    PartType type = PartType::FixedText;
    std::string value;  // fixed text, or the custom regular expression
    PartModifier modifier = PartModifier::None;
    std::string name;  // empty for fixed text; "0", "1", ... for unnamed groups
    std::string prefix;
    std::string suffix;
};

using PartList = std::vector<Part>;

// How a component's pattern syntax behaves: the pathname splits at "/" and makes a "/" in front
// of a group part of it; the hostname splits at ".".
struct PatternOptions {
    std::string delimiter;  // one ASCII character or empty
    std::string prefix;     // one ASCII character or empty
    bool ignore_case = false;
};

PatternOptions default_pattern_options();
PatternOptions hostname_pattern_options();
PatternOptions pathname_pattern_options();

// Canonicalises a piece of fixed text of one component; throws PatternError when it cannot.
using EncodingCallback = std::function<std::string(std::string_view)>;

// Throws PatternError on malformed syntax or duplicate group names.
PartList parse_pattern_string(std::string_view input, const PatternOptions& options,
                              const EncodingCallback& encode);

// The normalised pattern string a part list reads back as.
std::string generate_pattern_string(const PartList& parts, const PatternOptions& options);

std::string escape_pattern_string(std::string_view input);
std::string_view modifier_string(PartModifier modifier);

}  // namespace kurl::detail
