/*
 * Turns a UrlRecord back into text: the scheme and ':', then "//" with userinfo, host and port
 * only when a host is present, then the path, query and fragment.
 */
#include "url/url.hpp"

namespace kurl {

std::string serialize_path(const UrlRecord& url) {
    // A list path writes '/' before each segment, so [a, ""] gives "/a/" and no segments give "".
    if (url.opaque_path) return url.opaque;
    std::string out;
    for (const auto& segment : url.segments) {
        out += '/';
        out += segment;
    }
    return out;
}

std::string serialize_url(const UrlRecord& url, bool exclude_fragment) {
    std::string out = url.scheme;
    out += ':';
    if (url.host) {
        out += "//";
        // Userinfo is written only if either part is non-empty; a password alone gives ":pw@".
        if (!url.username.empty() || !url.password.empty()) {
            out += url.username;
            if (!url.password.empty()) {
                out += ':';
                out += url.password;
            }
            out += '@';
        }
        out += serialize_host(*url.host);
        if (url.port) {
            out += ':';
            out += std::to_string(*url.port);
        }
    }
    // Without the "/." a path starting with an empty segment would re-parse as an authority.
    if (!url.host && !url.opaque_path && url.segments.size() > 1 && url.segments[0].empty()) {
        out += "/.";
    }
    out += serialize_path(url);
    // A present but empty query still writes "?", and a present empty fragment likewise writes
    // "#".
    if (url.query) {
        out += '?';
        out += *url.query;
    }
    if (!exclude_fragment && url.fragment) {
        out += '#';
        out += *url.fragment;
    }
    return out;
}

}  // namespace kurl
