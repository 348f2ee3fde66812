#pragma once

#include <string>
#include <string_view>

namespace kurl::detail {

// The body of an ECMAScript \p{...} escape ("Script=Greek", "Lu", "Alpha") in ICU's spelling.
// Throws PatternError unless ECMAScript accepts the name exactly as written: ICU would also take
// loose spellings ("alpha"), script names alone ("Grek") and properties ECMAScript lacks.
std::string icu_property(std::string_view body);

}  // namespace kurl::detail
