// States that settle the scheme and whether the input is relative to the base.
#include "ascii.hpp"
#include "parser_state.hpp"

namespace kurl::detail {

// Only an ASCII letter can begin a scheme. Anything else is handed to the no-scheme state at the
// same character, because the driver's increment after this step cancels the decrement.
Step scheme_start_state(Parser& p, int c) {
    if (is_ascii_alpha(c)) {
        p.buffer += to_ascii_lower(static_cast<char>(c));
        p.state = State::Scheme;
    } else {
        p.state = State::NoScheme;
        --p.pointer;
    }
    return Step::Continue;
}

Step scheme_state(Parser& p, int c) {
    // Scheme characters are lowercased as they build up in buffer, so "HTTP:" and "http:" give the
    // same scheme.
    if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
        p.buffer += to_ascii_lower(static_cast<char>(c));
        return Step::Continue;
    }
    if (c != ':') {
        // Not a scheme after all: reparse everything as a relative reference.
        p.buffer.clear();
        p.state = State::NoScheme;
        // The value is -1 because the driver increments after each step, so parsing restarts at
        // index 0 in the no-scheme state.
        p.pointer = -1;
        return Step::Continue;
    }
    // set_scheme also recomputes p.special, which the branches below test.
    p.set_scheme(std::move(p.buffer));
    p.buffer.clear();
    if (p.url.scheme == "file") {
        p.state = State::File;
    } else if (p.special && p.base && p.base->scheme == p.url.scheme) {
        p.state = State::SpecialRelativeOrAuthority;
    } else if (p.special) {
        p.state = State::SpecialAuthoritySlashes;
    } else if (p.remaining().starts_with('/')) {
        p.state = State::PathOrAuthority;
        ++p.pointer;
    } else {
        // Anything else after a non-special scheme, as in "mailto:a", is an opaque path.
        p.url.opaque_path = true;
        p.state = State::OpaquePath;
    }
    return Step::Continue;
}

Step no_scheme_state(Parser& p, int c) {
    // Without a base nothing can be resolved. An opaque-path base such as "mailto:a" accepts only
    // a fragment-only input like "#x".
    if (!p.base || (p.base->opaque_path && c != '#')) return Step::Failure;
    if (p.base->opaque_path) {
        p.set_scheme(p.base->scheme);
        p.url.opaque_path = true;
        p.url.opaque = p.base->opaque;
        p.url.query = p.base->query;
        p.start_fragment();
    } else {
        p.state = p.base->scheme == "file" ? State::File : State::Relative;
        --p.pointer;
    }
    return Step::Continue;
}

Step special_relative_or_authority_state(Parser& p, int c) {
    // Two slashes start a new authority. The increment here and the driver's step skip both of
    // them.
    if (c == '/' && p.remaining().starts_with('/')) {
        p.state = State::SpecialAuthorityIgnoreSlashes;
        ++p.pointer;
    } else {
        p.state = State::Relative;
        --p.pointer;
    }
    return Step::Continue;
}

Step path_or_authority_state(Parser& p, int c) {
    if (c == '/') {
        p.state = State::Authority;
    } else {
        p.state = State::Path;
        --p.pointer;
    }
    return Step::Continue;
}

Step relative_state(Parser& p, int c) {
    // This state is only reached with a non-null base, because both states that lead here check
    // p.base first.
    const UrlRecord& base = *p.base;
    p.set_scheme(base.scheme);
    if (c == '/' || (p.special && c == '\\')) {
        p.state = State::RelativeSlash;
        return Step::Continue;
    }
    p.url.username = base.username;
    p.url.password = base.password;
    p.url.host = base.host;
    p.url.port = base.port;
    p.url.segments = base.segments;
    p.url.query = base.query;
    // '?' replaces the copied base query with an empty one, and '#' keeps it. EOF leaves an exact
    // copy of the base without its fragment.
    if (c == '?') {
        p.start_query();
    } else if (c == '#') {
        p.start_fragment();
    } else if (c != kEof) {
        p.url.query.reset();
        shorten_path(p.url);
        p.state = State::Path;
        --p.pointer;
    }
    return Step::Continue;
}

Step relative_slash_state(Parser& p, int c) {
    if (p.special && (c == '/' || c == '\\')) {
        p.state = State::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
        p.state = State::Authority;
    } else {
        p.url.username = p.base->username;
        p.url.password = p.base->password;
        p.url.host = p.base->host;
        p.url.port = p.base->port;
        p.state = State::Path;
        --p.pointer;
    }
    return Step::Continue;
}

Step special_authority_slashes_state(Parser& p, int c) {
    // The ignore-slashes state is entered either way. When two slashes are present both are
    // skipped; otherwise the current character is reprocessed there.
    p.state = State::SpecialAuthorityIgnoreSlashes;
    if (c == '/' && p.remaining().starts_with('/')) {
        ++p.pointer;
    } else {
        --p.pointer;
    }
    return Step::Continue;
}

Step special_authority_ignore_slashes_state(Parser& p, int c) {
    if (c != '/' && c != '\\') {
        p.state = State::Authority;
        --p.pointer;
    }
    return Step::Continue;
}

}  // namespace kurl::detail
