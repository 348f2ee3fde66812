// States for "file" URLs, whose host is optional and whose paths may start with a drive letter.
#include "parser_state.hpp"

namespace kurl::detail {

Step file_state(Parser& p, int c) {
    p.set_scheme("file");
    p.url.host = Host::empty();
    if (c == '/' || c == '\\') {
        p.state = State::FileSlash;
        return Step::Continue;
    }
    if (p.base && p.base->scheme == "file") {
        p.url.host = p.base->host;
        p.url.segments = p.base->segments;
        p.url.query = p.base->query;
        if (c == '?') {
            p.start_query();
        } else if (c == '#') {
            p.start_fragment();
        } else if (c != kEof) {
            p.url.query.reset();
            if (!starts_with_windows_drive_letter(p.rest())) {
                shorten_path(p.url);
            } else {
                // A drive letter starts a new absolute path.
                p.url.segments.clear();
            }
            p.state = State::Path;
            --p.pointer;
        }
        return Step::Continue;
    }
    p.state = State::Path;
    --p.pointer;
    return Step::Continue;
}

Step file_slash_state(Parser& p, int c) {
    if (c == '/' || c == '\\') {
        p.state = State::FileHost;
        return Step::Continue;
    }
    if (p.base && p.base->scheme == "file") {
        p.url.host = p.base->host;
        // "/path" against a base on drive C: stays on drive C:.
        if (!starts_with_windows_drive_letter(p.rest()) && !p.base->segments.empty() &&
            is_normalized_windows_drive_letter(p.base->segments[0])) {
            p.url.segments.push_back(p.base->segments[0]);
        }
    }
    p.state = State::Path;
    --p.pointer;
    return Step::Continue;
}

Step file_host_state(Parser& p, int c) {
    if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) {
        p.buffer += static_cast<char>(c);
        return Step::Continue;
    }
    --p.pointer;
    if (is_windows_drive_letter(p.buffer)) {
        // "file://C:/" names a drive, not a host; the buffer becomes the first segment.
        p.state = State::Path;
    } else if (p.buffer.empty()) {
        p.url.host = Host::empty();
        p.state = State::PathStart;
    } else {
        auto host = parse_host(p.buffer, false);
        if (!host) return Step::Failure;
        if (host->kind == HostKind::Domain && host->text == "localhost") host = Host::empty();
        p.url.host = std::move(*host);
        p.buffer.clear();
        p.state = State::PathStart;
    }
    return Step::Continue;
}

}  // namespace kurl::detail
