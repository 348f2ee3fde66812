// Builds the ECMAScript regular expression a part list stands for.
#include "url_pattern_regex.hpp"

namespace kurl::detail {

// Puts a backslash before each ECMAScript syntax character, '/' included, so "a.b" becomes "a\.b".
// Bytes of multibyte UTF-8 are never among these characters and pass unchanged.
std::string escape_regexp_string(std::string_view input) {
    std::string result;
    result.reserve(input.size());
    for (char c : input) {
        switch (c) {
            case '.':
            case '+':
            case '*':
            case '?':
            case '^':
            case '$':
            case '{':
            case '}':
            case '(':
            case ')':
            case '[':
            case ']':
            case '|':
            case '/':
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

// With the delimiter "/", this gives "[^\/]+?", a lazy run of characters other than the delimiter.
std::string segment_wildcard_regexp(const PatternOptions& options) {
    return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

// Appends one fragment per part in order. Fixed text, prefix and suffix only ever use "(?:", so
// each capture group this function opens matches one entry of `names`, in the same order.
GeneratedRegexp generate_regexp(const PartList& parts, const PatternOptions& options) {
    GeneratedRegexp out;
    std::string& r = out.source;
    r = "^";
    for (const Part& part : parts) {
        const std::string_view modifier = modifier_string(part.modifier);
        if (part.type == PartType::FixedText) {
            if (part.modifier == PartModifier::None) {
                r += escape_regexp_string(part.value);
            } else {
                // The modifier must cover all the text, so "ab" made optional becomes "(?:ab)?"
                // and not "ab?".
                r += "(?:" + escape_regexp_string(part.value) + ")";
                r += modifier;
            }
            continue;
        }
        out.names.push_back(part.name);
        std::string value = part.value;
        if (part.type == PartType::SegmentWildcard) value = segment_wildcard_regexp(options);
        if (part.type == PartType::FullWildcard) value = kFullWildcardRegexp;

        const bool repeating =
            part.modifier == PartModifier::ZeroOrMore || part.modifier == PartModifier::OneOrMore;
        if (part.prefix.empty() && part.suffix.empty()) {
            if (repeating) {
                // The capture wraps the whole repetition, so "((?:v)+)" captures every repetition
                // and not only the last one.
                r += "((?:" + value + ")";
                r += modifier;
                r += ")";
            } else {
                r += "(" + value + ")";
                r += modifier;
            }
            continue;
        }
        const std::string prefix = escape_regexp_string(part.prefix);
        const std::string suffix = escape_regexp_string(part.suffix);
        if (!repeating) {
            // With prefix "/" and modifier "?", this gives "(?:\/(v))?", so the prefix is consumed
            // only when the part matches.
            r += "(?:" + prefix + "(" + value + ")" + suffix + ")";
            r += modifier;
            continue;
        }
        // The prefix and suffix separate repetitions but are not captured at either end.
        r += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" +
             suffix + ")";
        // With prefix "/" and OneOrMore, the result is "(?:\/((?:v)(?:\/(?:v))*))", which already
        // requires one value. Only ZeroOrMore makes the whole group optional.
        if (part.modifier == PartModifier::ZeroOrMore) r += "?";
    }
    r += "$";
    return out;
}

}  // namespace kurl::detail
