#pragma once

#include <cstdint>
#include <string>

#include "url/host.hpp"
#include "url/url.hpp"

namespace kurl {

struct Origin {
    bool opaque = true;
    std::string scheme;
    Host host;
    std::uint16_t port = 0;  // effective port: explicit, or the scheme's default
};

Origin url_origin(const Url& url);

// Opaque origins are never same-origin, not even with themselves: each one is unique.
bool same_origin(const Origin& a, const Origin& b);

// "null" for opaque origins; the port is left out when it is the scheme's default.
std::string serialize_origin(const Origin& origin);

}  // namespace kurl
