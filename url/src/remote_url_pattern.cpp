/*
 * Compiles a remote URL pattern from its constructor string, passing default_port_for_host as
 * false, and requires that the string names a protocol. A search or hash that is missing or empty,
 * and a pathname that is missing, empty or exactly "/", becomes "*", so those parts match
 * anything.
 */
#include "url/remote_url_pattern.hpp"

#include <string>

#include "url_pattern_constructor.hpp"
#include "url_pattern_error.hpp"
#include "utf8.hpp"

namespace kurl {

Result<UrlPattern> parse_remote_url_pattern(std::string_view text) {
    UrlPatternInit init;
    try {
        init = detail::parse_constructor_string(detail::to_valid_utf8(text),
                                                /*default_port_for_host=*/false);
    } catch (const detail::PatternError& error) {
        return Result<UrlPattern>::failure(error.message);
    }
    if (!init.protocol) {
        // The message quotes the text as the caller gave it, not the UTF-8-repaired copy.
        return Result<UrlPattern>::failure("remote URL pattern \"" + std::string(text) +
                                           "\" names no protocol");
    }
    auto any_if = [](std::optional<std::string>& component, bool loose) {
        if (loose) component = "*";
    };
    any_if(init.search, !init.search || init.search->empty());
    any_if(init.hash, !init.hash || init.hash->empty());
    any_if(init.pathname, !init.pathname || init.pathname->empty() || *init.pathname == "/");
    return UrlPattern::compile(init);
}

}  // namespace kurl
