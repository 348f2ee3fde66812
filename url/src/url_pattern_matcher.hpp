#pragma once

#include <unicode/regex.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url_pattern_parts.hpp"
#include "url_pattern_regex.hpp"

namespace kurl::detail {

// Capture group values in the order of the component's group names; nullopt for a group that
// took no part in the match.
using GroupValues = std::vector<std::optional<std::string>>;

// Matches one component. Part lists that are empty, one fixed text or one "*" (with or without a
// fixed prefix) are matched by hand, which is most components of most patterns; the rest run the
// generated regular expression through ICU.
class ComponentMatcher {
  public:
    // Throws PatternError when the regular expression does not compile.
    static ComponentMatcher build(const PartList& parts, const GeneratedRegexp& regexp,
                                  bool ignore_case);

    // Both throw MatchTimeout when the regular expression runs past its limit.
    bool test(std::string_view input) const;
    // "*": matches every value without a line terminator, which no parsed URL's components have.
    bool is_full_wildcard() const { return kind_ == Kind::Any; }
    std::optional<GroupValues> exec(std::string_view input) const;

  private:
    enum class Kind { Empty, Exact, Any, PrefixedAny, Regex };

    Kind kind_ = Kind::Regex;
    std::string text_;           // Exact: the text; PrefixedAny: the prefix
    bool may_be_empty_ = false;  // PrefixedAny: "" matches, leaving the group unset
    std::shared_ptr<const icu::RegexPattern> regex_;
    std::vector<int32_t> icu_groups_;  // ICU's number for group g at index g - 1
    std::string source_;               // the ECMAScript expression, for error messages
    // Per group: whether it is "(...)?" alone. ECMAScript rejects a quantifier iteration that
    // matches nothing, so such a group that would capture "" is skipped and left unset; ICU
    // keeps the empty capture.
    std::vector<bool> empty_means_unset_;
};

}  // namespace kurl::detail
