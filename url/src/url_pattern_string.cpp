// Writes a part list back as a normalised pattern string.
#include "url_pattern_parts.hpp"
#include "url_pattern_regex.hpp"
#include "url_pattern_tokenizer.hpp"

namespace kurl::detail {
namespace {

// Parts whose names start with a digit are treated as unnamed, so no ":name" is written for them.
bool starts_with_digit(std::string_view s) {
    return !s.empty() && s[0] >= '0' && s[0] <= '9';
}

// Checks the first code point with the non-initial name rule, since that code point would be read
// as continuing a name written just before it.
bool starts_with_name_code_point(std::string_view s) {
    if (s.empty()) return false;
    std::size_t length = 0;
    return is_valid_name_code_point(decode_utf8(s, 0, length), false);
}

// Whether the part has to be written inside "{...}" to read back as the same part.
bool needs_grouping(const PartList& parts, std::size_t index, const PatternOptions& options) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    // A suffix can only be written inside braces, and so can a prefix other than the options'
    // default.
    if (!part.suffix.empty()) return true;
    if (!part.prefix.empty() && part.prefix != options.prefix) return true;

    // ":foo" followed by text that could continue the name, or by an unnamed group that would
    // read as its regular expression.
    if (!starts_with_digit(part.name) && part.type == PartType::SegmentWildcard &&
        part.modifier == PartModifier::None && next && next->prefix.empty() &&
        next->suffix.empty()) {
        // For example, ":foo" followed by the text "bar" would read back as ":foobar", and ":foo"
        // followed by an unnamed "(\d+)" would read back as one part with that expression.
        if (next->type == PartType::FixedText) {
            if (starts_with_name_code_point(next->value)) return true;
        } else if (starts_with_digit(next->name)) {
            return true;
        }
    }
    // Text ending in the prefix character would otherwise become this part's prefix.
    return part.prefix.empty() && previous && previous->type == PartType::FixedText &&
           !options.prefix.empty() && !previous->value.empty() &&
           previous->value.back() == options.prefix[0];
}

}  // namespace

// Escapes only pattern-syntax characters, so "a:b" becomes "a\:b", while '.' and '/' pass
// unchanged, unlike in escape_regexp_string.
std::string escape_pattern_string(std::string_view input) {
    std::string result;
    result.reserve(input.size());
    for (char c : input) {
        switch (c) {
            case '+':
            case '*':
            case '?':
            case ':':
            case '{':
            case '}':
            case '(':
            case ')':
            case '\\':
                result += '\\';
                break;
            default:
                break;
        }
        result += c;
    }
    return result;
}

std::string_view modifier_string(PartModifier modifier) {
    switch (modifier) {
        case PartModifier::ZeroOrMore:
            return "*";
        case PartModifier::Optional:
            return "?";
        case PartModifier::OneOrMore:
            return "+";
        case PartModifier::None:
            break;
    }
    return "";
}

// Writes the parts in order. Fixed text with a modifier is wrapped in braces, as in "{abc}?", so
// the modifier covers all of it.
std::string generate_pattern_string(const PartList& parts, const PatternOptions& options) {
    std::string result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const Part& part = parts[index];
        const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
        if (part.type == PartType::FixedText) {
            if (part.modifier == PartModifier::None) {
                result += escape_pattern_string(part.value);
                continue;
            }
            result += '{';
            result += escape_pattern_string(part.value);
            result += '}';
            result += modifier_string(part.modifier);
            continue;
        }
        const bool custom_name = !starts_with_digit(part.name);
        const bool grouping = needs_grouping(parts, index, options);
        if (grouping) result += '{';
        result += escape_pattern_string(part.prefix);
        if (custom_name) {
            result += ':';
            result += part.name;
        }
        if (part.type == PartType::Regexp) {
            result += '(';
            result += part.value;
            result += ')';
        } else if (part.type == PartType::SegmentWildcard && !custom_name) {
            result += '(';
            result += segment_wildcard_regexp(options);
            result += ')';
        } else if (part.type == PartType::FullWildcard) {
            // A bare "*" right after a named or expression part without a modifier would read back
            // as that part's modifier, so in that case, or when the part is named, "(.*)" is
            // written.
            if (!custom_name &&
                (!previous || previous->type == PartType::FixedText ||
                 previous->modifier != PartModifier::None || grouping || !part.prefix.empty())) {
                result += '*';
            } else {
                result += '(';
                result += kFullWildcardRegexp;
                result += ')';
            }
        }
        // A backslash keeps a suffix such as "x" from extending the name, giving ":foo\x".
        if (part.type == PartType::SegmentWildcard && custom_name &&
            starts_with_name_code_point(part.suffix)) {
            result += '\\';
        }
        result += escape_pattern_string(part.suffix);
        if (grouping) result += '}';
        result += modifier_string(part.modifier);
    }
    return result;
}

}  // namespace kurl::detail
