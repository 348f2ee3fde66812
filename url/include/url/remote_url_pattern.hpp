#pragma once

#include <string_view>

#include "url/result.hpp"
#include "url/url_pattern.hpp"

namespace kurl {

// The patterns that say which remote pages the program trusts, such as "https://app.kestro.io/**"
// or "http://127.0.0.1:3410/**". They use the URL Pattern constructor-string syntax, read more
// loosely: every component the text does not give matches any value (the port included: a host
// alone admits every port), and so does a query or fragment that is missing or empty, and a
// pathname that is missing, empty or "/". The text must name a protocol.
Result<UrlPattern> parse_remote_url_pattern(std::string_view text);

}  // namespace kurl
