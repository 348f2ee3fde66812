// States for the path, query and fragment.
#include "ascii.hpp"
#include "parser_state.hpp"
#include "url/percent_encoding.hpp"

namespace kurl::detail {
namespace {

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only a is lowered, so b must be given in lowercase, as every caller here does.
        if (to_ascii_lower(a[i]) != b[i]) return false;
    }
    return true;
}

bool is_single_dot_segment(std::string_view s) {
    return s == "." || iequals(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
    // Any mix of "." and "%2e" in either case counts.
    return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Encodes one byte; a multibyte UTF-8 character arrives byte by byte, each encoded on its own.
void append_encoded(std::string& out, int c, EncodeSet set) {
    char byte = static_cast<char>(c);
    percent_encode_append(out, std::string_view(&byte, 1), set);
}

}  // namespace

Step path_start_state(Parser& p, int c) {
    if (p.special) {
        p.state = State::Path;
        // For special URLs a leading "/" or "\" is consumed, and any other character is re-read as
        // the first path character.
        if (c != '/' && c != '\\') --p.pointer;
    } else if (c == '?') {
        p.start_query();
    } else if (c == '#') {
        p.start_fragment();
    } else if (c != kEof) {
        p.state = State::Path;
        if (c != '/') --p.pointer;
    }
    return Step::Continue;
}

Step path_state(Parser& p, int c) {
    // For non-special schemes, a backslash is encoded into the segment rather than splitting it.
    bool slash = c == '/' || (p.special && c == '\\');
    if (!(slash || c == kEof || c == '?' || c == '#')) {
        append_encoded(p.buffer, c, EncodeSet::Path);
        return Step::Continue;
    }
    auto& segments = p.url.segments;
    if (is_double_dot_segment(p.buffer)) {
        shorten_path(p.url);
        // "a/.." keeps a trailing slash: the path is a directory.
        if (!slash) segments.emplace_back();
    } else if (is_single_dot_segment(p.buffer)) {
        // "." adds no segment, but at the end of the path it leaves an empty one, so "a/." keeps
        // the trailing slash.
        if (!slash) segments.emplace_back();
    } else {
        // Only a first segment of a file path is normalized, turning "C|" into "C:".
        if (p.url.scheme == "file" && segments.empty() && is_windows_drive_letter(p.buffer)) {
            p.buffer[1] = ':';
        }
        // Empty segments are kept, so "a//b" yields "a", "" and "b".
        segments.push_back(std::move(p.buffer));
    }
    p.buffer.clear();
    if (c == '?') p.start_query();
    if (c == '#') p.start_fragment();
    return Step::Continue;
}

Step opaque_path_state(Parser& p, int c) {
    if (c == '?') {
        p.start_query();
    } else if (c == '#') {
        p.start_fragment();
    } else if (c == ' ') {
        // A space right before "?" or "#" would be lost when the query or fragment is later
        // removed and trailing spaces are stripped, so keep it visible.
        int next = p.at(p.pointer + 1);
        p.url.opaque += (next == '?' || next == '#') ? "%20" : " ";
    } else if (c != kEof) {
        append_encoded(p.url.opaque, c, EncodeSet::C0Control);
    }
    return Step::Continue;
}

Step query_state(Parser& p, int c) {
    if (c == '#') {
        p.start_fragment();
    } else if (c != kEof) {
        // Whether the scheme is special picks the encode set; query was set by start_query before
        // this state is entered.
        append_encoded(*p.url.query, c, p.special ? EncodeSet::SpecialQuery : EncodeSet::Query);
    }
    return Step::Continue;
}

Step fragment_state(Parser& p, int c) {
    // fragment was set by start_fragment, so it is present here.
    if (c != kEof) append_encoded(*p.url.fragment, c, EncodeSet::Fragment);
    return Step::Continue;
}

}  // namespace kurl::detail
