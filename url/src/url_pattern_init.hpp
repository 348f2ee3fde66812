#pragma once

#include "url/url_pattern.hpp"

namespace kurl::detail {

// Pattern: the init holds pattern strings; only separators are stripped and base URL values are
// escaped. Url: the init holds URL components to match, which are canonicalised.
enum class InitType { Pattern, Url };

// Fills in components from the base URL and applies the per-component processing. For Url, every
// component comes out present (empty by default). Throws PatternError.
UrlPatternInit process_init(const UrlPatternInit& init, InitType type);

}  // namespace kurl::detail
