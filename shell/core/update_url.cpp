/*
 * Decides which update URLs may be fetched. A URL that fails to parse is refused; https with a
 * host is accepted; http is accepted only when is_loopback_host finds a 127.x.x.x address, ::1 or
 * exactly "localhost". A refusal message shows only the scheme and host.
 */
#include "update_url.hpp"

#include <string>

namespace shell::detail {

bool is_loopback_host(const kurl::Url& url) {
    const auto& host = url.record().host;
    if (!host) return false;
    switch (host->kind) {
        case kurl::HostKind::IPv4:
            return (host->ipv4 >> 24) == 127;
        case kurl::HostKind::IPv6:
            return host->ipv6 == kurl::Ipv6Address{0, 0, 0, 0, 0, 0, 0, 1};
        case kurl::HostKind::Domain:
            // Only the exact name counts; "a.localhost" is refused.
            return host->text == "localhost";
        default:
            return false;
    }
}

Result<kurl::Url> parse_update_url(std::string_view text) {
    auto url = kurl::parse_url(text);
    if (!url) return make_error("an update URL does not parse");
    if (url->scheme() == "https" && url->has_host()) return std::move(*url);
    if (url->scheme() == "http" && is_loopback_host(*url)) return std::move(*url);
    // Only scheme and host: the rest of a URL may carry credentials.
    return make_error("update URLs must use https (plain http only to this machine), not " +
                      url->scheme() + "://" + url->hostname());
}

}  // namespace shell::detail
