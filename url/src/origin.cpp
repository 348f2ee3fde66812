/*
 * Computes a URL's origin, compares two origins and writes one as text. An origin is either opaque
 * or a scheme, host and port. A blob URL takes the origin of the http(s) URL in its path. Opaque
 * origins never compare equal to anything, themselves included.
 */
#include "url/origin.hpp"

namespace kurl {

Origin url_origin(const Url& url) {
    const auto& scheme = url.scheme();
    if (scheme == "blob") {
        // Only blobs minted by an http(s) document inherit its origin.
        auto inner = parse_url(url.pathname());
        if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
            return url_origin(*inner);
        }
        return Origin{};
    }
    auto default_port_number = default_port(scheme);
    // Schemes without a default port and URLs without a host get a default-constructed Origin.
    if (!default_port_number || !url.has_host()) return Origin{};
    Origin origin;
    origin.opaque = false;
    origin.scheme = scheme;
    origin.host = *url.record().host;
    origin.port = url.record().port.value_or(*default_port_number);
    return origin;
}

bool same_origin(const Origin& a, const Origin& b) {
    // An opaque origin fails even when compared with itself.
    if (a.opaque || b.opaque) return false;
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

std::string serialize_origin(const Origin& origin) {
    if (origin.opaque) return "null";
    std::string out = origin.scheme + "://" + serialize_host(origin.host);
    // The default port is left out, so https with port 443 serializes without ":443".
    if (origin.port != default_port(origin.scheme)) {
        out += ':';
        out += std::to_string(origin.port);
    }
    return out;
}

}  // namespace kurl
