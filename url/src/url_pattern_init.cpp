/*
 * Turns a UrlPatternInit into the components that a pattern, or a URL to match, is built from. For
 * Url, process_init first sets every component to "". If a base URL is given, it parses the base
 * and copies from it the components the init leaves out, then applies each component the init does
 * give. Pattern strings stay as written apart from their separators, while Url values go through
 * the canonicalize_* functions. Text from the base is escaped only for patterns, so that it
 * matches itself literally. A relative pathname is resolved against the base's directory before it
 * is canonicalised.
 */
#include "url_pattern_init.hpp"

#include "url_pattern_canonicalize.hpp"
#include "url_pattern_error.hpp"
#include "url_pattern_parts.hpp"

namespace kurl::detail {
namespace {

std::string from_base(std::string_view value, InitType type) {
    return type == InitType::Pattern ? escape_pattern_string(value) : std::string(value);
}

// For a pattern, "\/" (an escaped slash) and "{/" (a group opening with a slash) also count as
// absolute, so "{/foo}?" does but "{a" does not; the size check guards the read of input[1].
bool is_absolute_pathname(std::string_view input, InitType type) {
    if (input.empty()) return false;
    if (input[0] == '/') return true;
    if (type == InitType::Url || input.size() < 2) return false;
    return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string strip_leading(const std::string& value, char c) {
    return !value.empty() && value.front() == c ? value.substr(1) : value;
}

// Takes what the init leaves out from the base URL, down to the first component the init gives:
// "pathname" alone keeps the base's protocol and host but not its query.
void inherit_from_base(const UrlPatternInit& init, const Url& base, InitType type,
                       UrlPatternInit& result) {
    // The flags cascade: giving a component counts as giving every later one too. An init with
    // only a hostname sets has_host, has_port, has_path and has_search, so only the protocol comes
    // from the base. Hash stays out of the cascade and is checked on its own below.
    const bool has_protocol = init.protocol.has_value();
    const bool has_host = has_protocol || init.hostname;
    const bool has_port = has_host || init.port;
    const bool has_path = has_port || init.pathname;
    const bool has_search = has_path || init.search;
    if (!has_protocol) result.protocol = from_base(base.scheme(), type);
    // Credentials are never inherited by patterns, only by inputs.
    if (type != InitType::Pattern && !has_port && !init.username) {
        result.username = from_base(base.username(), type);
    }
    // Giving a username also stops the base's password from being inherited, so the two never come
    // from different sources.
    if (type != InitType::Pattern && !has_port && !init.username && !init.password) {
        result.password = from_base(base.password(), type);
    }
    if (!has_host) result.hostname = from_base(base.hostname(), type);
    if (!has_port) result.port = base.port();
    if (!has_path) result.pathname = from_base(base.pathname(), type);
    // An absent query or fragment on the base is inherited as "".
    if (!has_search) result.search = from_base(base.query().value_or(""), type);
    if (!has_search && !init.hash) result.hash = from_base(base.fragment().value_or(""), type);
}

}  // namespace

UrlPatternInit process_init(const UrlPatternInit& init, InitType type) {
    UrlPatternInit result;
    // Presetting "" keeps the promise that every Url component comes out present, even one neither
    // given nor inherited.
    if (type == InitType::Url) {
        result.protocol = result.username = result.password = result.hostname = result.port =
            result.pathname = result.search = result.hash = "";
    }
    const bool pattern = type == InitType::Pattern;
    std::optional<Url> base;
    if (init.base_url) {
        base = parse_url(*init.base_url);
        // An unparsable base stops the whole init instead of being ignored.
        if (!base) fail("invalid base URL \"" + *init.base_url + "\"");
        inherit_from_base(init, *base, type, result);
    }
    if (init.protocol) {
        std::string stripped = *init.protocol;
        // Only one trailing colon is removed: "https:" gives "https".
        if (!stripped.empty() && stripped.back() == ':') stripped.pop_back();
        result.protocol = pattern ? stripped : canonicalize_protocol(stripped);
    }
    if (init.username) {
        result.username = pattern ? *init.username : canonicalize_username(*init.username);
    }
    if (init.password) {
        result.password = pattern ? *init.password : canonicalize_password(*init.password);
    }
    if (init.hostname) {
        result.hostname = pattern ? *init.hostname : canonicalize_hostname(*init.hostname);
    }
    // Read after the protocol is settled, so the port is canonicalised against a given or
    // inherited protocol; it is "" when there is neither.
    const std::string protocol = result.protocol.value_or("");
    if (init.port) {
        result.port = pattern ? *init.port : canonicalize_port(*init.port, protocol);
    }
    if (init.pathname) {
        std::string pathname = *init.pathname;
        // Base path "/a/b/c" with pathname "d" gives "/a/b/d". A base path without "/" leaves the
        // pathname as it is.
        if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
            // Relative to the base's directory, like a relative URL.
            std::string base_path = from_base(base->pathname(), type);
            auto slash = base_path.rfind('/');
            if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
        }
        if (!pattern) {
            // An empty or special protocol gets hierarchical path canonicalisation, and any other
            // scheme's path is canonicalised as opaque.
            pathname = protocol.empty() || is_special_scheme(protocol)
                           ? canonicalize_pathname(pathname)
                           : canonicalize_opaque_pathname(pathname);
        }
        result.pathname = std::move(pathname);
    }
    if (init.search) {
        std::string stripped = strip_leading(*init.search, '?');
        result.search = pattern ? stripped : canonicalize_search(stripped);
    }
    if (init.hash) {
        std::string stripped = strip_leading(*init.hash, '#');
        result.hash = pattern ? stripped : canonicalize_hash(stripped);
    }
    return result;
}

}  // namespace kurl::detail
