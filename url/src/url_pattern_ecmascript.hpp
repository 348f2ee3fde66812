#pragma once

#include <string>
#include <string_view>

namespace kurl::detail {

// Rewrites an ECMAScript regular expression, as compiled with the "v" flag, in ICU's regular
// expression syntax. Throws PatternError for what ECMAScript rejects in that mode and ICU would
// let through, and for the few constructs ICU cannot express.
std::string ecmascript_to_icu(std::string_view source);

}  // namespace kurl::detail
