#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kurl::detail {

struct IcuRegexp {
    std::string source;
    // ICU's number for ECMAScript capture group g at index g - 1: rewriting adds groups.
    std::vector<int32_t> groups;
};

// Rewrites an ECMAScript regular expression, as compiled with the "v" flag, in ICU's regular
// expression syntax. `ignore_case` is the "i" flag, which ICU gets as UREGEX_CASE_INSENSITIVE.
// Throws PatternError for what ECMAScript rejects in that mode and ICU would let through, and
// for the few constructs ICU cannot express.
IcuRegexp ecmascript_to_icu(std::string_view source, bool ignore_case);

}  // namespace kurl::detail
