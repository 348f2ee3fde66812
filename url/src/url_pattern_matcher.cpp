/*
 * Builds and runs the matcher for one URL pattern component. build inspects the part list and
 * picks a Kind: an empty list, exact text, a bare "*", and "*" behind a fixed prefix are matched
 * directly. Anything else is rewritten by ecmascript_to_icu and compiled by ICU once, and the
 * compiled pattern is shared through shared_ptr by copies of the matcher. exec returns one value
 * per non-fixed part, mapping each ECMAScript group number to ICU's through icu_groups_.
 * empty_means_unset_ is filled for every kind, and both the "*" path and the group loop read it.
 * Running past the time limit raises MatchTimeout instead of reporting no match.
 */
#include "url_pattern_matcher.hpp"

#include "url_pattern_ecmascript.hpp"
#include "url_pattern_error.hpp"

namespace kurl::detail {
namespace {

// ECMAScript's "." stops at line terminators, so "*" does too. Canonical URL components never
// hold one, but an init input can.
bool has_line_terminator(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\n' || c == '\r') return true;
        // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8, and ECMAScript counts them as line
        // terminators too; the i + 2 check keeps both lookahead reads inside the string.
        if (c == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x80' &&
            (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
            return true;
        }
    }
    return false;
}

// ICU counts in units of ten thousand steps of its matching engine: ten million steps, a fraction
// of a second, where the program's own patterns match in a few hundred.
constexpr int32_t kTimeLimit = 1000;

struct CompiledRegex {
    std::shared_ptr<const icu::RegexPattern> pattern;
    std::vector<int32_t> groups;
};

// Errors from the rewrite propagate as PatternError. UREGEX_ERROR_ON_UNKNOWN_ESCAPES makes ICU
// reject escapes it does not know instead of reading them as literals. A compile failure throws
// before the pattern is returned, and its message names the ECMAScript source and ICU's error
// name.
CompiledRegex compile_icu(const std::string& ecmascript, bool ignore_case) {
    IcuRegexp icu = ecmascript_to_icu(ecmascript, ignore_case);
    uint32_t flags = UREGEX_ERROR_ON_UNKNOWN_ESCAPES;
    if (ignore_case) flags |= UREGEX_CASE_INSENSITIVE;
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    std::shared_ptr<const icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(icu.source), flags, where, status));
    if (U_FAILURE(status)) {
        fail(std::string("invalid regular expression ") + ecmascript + " (" + u_errorName(status) +
             ")");
    }
    return {std::move(pattern), std::move(icu.groups)};
}

}  // namespace

ComponentMatcher ComponentMatcher::build(const PartList& parts, const GeneratedRegexp& regexp,
                                         bool ignore_case) {
    ComponentMatcher m;
    // One flag per non-fixed part, so the vector's size is the group count and index g - 1 belongs
    // to group g. "(\\d+)?" gets true, but "/:id?" in a pathname does not, because its prefix is
    // "/".
    for (const Part& part : parts) {
        if (part.type == PartType::FixedText) continue;
        m.empty_means_unset_.push_back(part.modifier == PartModifier::Optional &&
                                       part.prefix.empty() && part.suffix.empty());
    }
    const Part* only = parts.size() == 1 ? &parts[0] : nullptr;
    if (parts.empty()) {
        m.kind_ = Kind::Empty;
    } else if (only && only->type == PartType::FixedText && only->modifier == PartModifier::None &&
               !ignore_case) {
        // Requires no modifier and no ignore_case: "{foo}?" or case-insensitive text must go
        // through the regular expression.
        m.kind_ = Kind::Exact;
        m.text_ = only->value;
    } else if (only && only->type == PartType::FullWildcard && only->suffix.empty() &&
               only->prefix.empty()) {
        // A bare "*" matches the same with or without ignore_case, so case is not checked here.
        m.kind_ = Kind::Any;
    } else if (only && only->type == PartType::FullWildcard && only->suffix.empty() &&
               !ignore_case) {
        m.kind_ = Kind::PrefixedAny;
        m.text_ = only->prefix;
        m.may_be_empty_ =
            only->modifier == PartModifier::Optional || only->modifier == PartModifier::ZeroOrMore;
    } else {
        // Every other list compiles a regular expression, including fixed text under ignore_case;
        // the source is kept for timeout messages.
        m.kind_ = Kind::Regex;
        CompiledRegex compiled = compile_icu(regexp.source, ignore_case);
        m.regex_ = std::move(compiled.pattern);
        m.icu_groups_ = std::move(compiled.groups);
        m.source_ = regexp.source;
    }
    return m;
}

bool ComponentMatcher::test(std::string_view input) const {
    switch (kind_) {
        case Kind::Empty:
            return input.empty();
        case Kind::Exact:
            return input == text_;
        case Kind::Any:
            return !has_line_terminator(input);
        case Kind::PrefixedAny:
            // Input "" never starts with a non-empty prefix, so whether it matches depends only on
            // the modifier.
            if (input.empty()) return may_be_empty_;
            return input.substr(0, text_.size()) == text_ && !has_line_terminator(input);
        case Kind::Regex:
            break;
    }
    return exec(input).has_value();
}

std::optional<GroupValues> ComponentMatcher::exec(std::string_view input) const {
    switch (kind_) {
        case Kind::Empty:
        case Kind::Exact:
            // These kinds have no groups, so a match gives an empty list.
            if (!test(input)) return std::nullopt;
            return GroupValues{};
        case Kind::Any:
            if (!test(input)) return std::nullopt;
            // Any implies exactly one non-fixed part, so index 0 exists; an empty match of an
            // optional bare "*" leaves the group unset.
            if (input.empty() && empty_means_unset_[0]) return GroupValues{std::nullopt};
            return GroupValues{std::string(input)};
        case Kind::PrefixedAny:
            if (!test(input)) return std::nullopt;
            if (input.empty()) return GroupValues{std::nullopt};
            // The group is what follows the prefix; test has already checked that the prefix is
            // there.
            return GroupValues{std::string(input.substr(text_.size()))};
        case Kind::Regex:
            break;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(input.data(), static_cast<int32_t>(input.size())));
    // Each call makes its own RegexMatcher from the shared pattern, so exec keeps no state between
    // calls. A failure to create it reads as no match.
    std::unique_ptr<icu::RegexMatcher> matcher(regex_->matcher(text, status));
    if (U_FAILURE(status)) return std::nullopt;
    matcher->setTimeLimit(kTimeLimit, status);
    const bool found = matcher->find(status);
    // A stack overflow is treated like a timeout: either one is an error about the input, not an
    // answer.
    if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) {
        throw MatchTimeout{{"regular expression " + source_ + " ran past its time limit on \"" +
                            std::string(input) + "\" (" + u_errorName(status) + ")"}};
    }
    if (U_FAILURE(status) || !found) return std::nullopt;
    GroupValues values;
    values.reserve(empty_means_unset_.size());
    // Walks ECMAScript group numbers 1..n. A group that took no part in the match (start < 0), or
    // an empty capture of a "(...)?" group, becomes nullopt. status is reset so that one failed
    // lookup does not fail the remaining groups.
    for (std::size_t g = 1; g <= empty_means_unset_.size(); ++g) {
        const int32_t group = icu_groups_[g - 1];
        const int32_t start = matcher->start(group, status);
        if (U_FAILURE(status) || start < 0 ||
            (empty_means_unset_[g - 1] && matcher->end(group, status) == start)) {
            values.emplace_back(std::nullopt);
            status = U_ZERO_ERROR;
            continue;
        }
        std::string value;
        matcher->group(group, status).toUTF8String(value);
        values.emplace_back(std::move(value));
    }
    return values;
}

}  // namespace kurl::detail
