#pragma once

#include <string_view>

#include "url/url_pattern.hpp"

namespace kurl::detail {

// The components a constructor string gives, as pattern strings; the ones it leaves out are
// absent. With `default_port_for_host`, a hostname without a port gets the empty port (the
// scheme's default), as the standard has it. Throws PatternError.
UrlPatternInit parse_constructor_string(std::string_view input, bool default_port_for_host = true);

}  // namespace kurl::detail
