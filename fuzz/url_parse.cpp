// kurl::parse_url on arbitrary text, alone and against fixed bases of each kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "url/origin.hpp"
#include "url/url.hpp"

namespace {

// A special base with every component, a file base, an opaque-path base and an IPv6 host.
constexpr std::string_view kBases[] = {
    "https://user:pass@example.com:8443/a/b/c?query#fragment",
    "file:///C:/dir/file.txt",
    "sc:opaque?q#f",
    "http://[::1]:3410/",
};

void exercise(const kurl::Url& url) {
    std::string all = url.protocol() + url.username() + url.password() + url.host() +
                      url.hostname() + url.port() + url.pathname() + url.search() + url.hash();
    const auto origin = kurl::url_origin(url);
    all += kurl::serialize_origin(origin);
    const auto info = kurl::url_userinfo(url);
    all += info.username + info.password.value_or("");
    FUZZ_CHECK(!url.href().empty());
    FUZZ_CHECK(url.href().starts_with(url.protocol()));
    // Reading a URL back from its serialisation must give the same URL.
    const auto again = kurl::parse_url(url.href());
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->href() == url.href());
    FUZZ_CHECK(kurl::serialize_origin(kurl::url_origin(*again)) == kurl::serialize_origin(origin));
    (void)all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto url = kurl::parse_url(input)) exercise(*url);
    for (const auto base_text : kBases) {
        const auto base = kurl::parse_url(base_text);
        FUZZ_CHECK(base.has_value());
        if (auto url = kurl::parse_url(input, &*base)) exercise(*url);
    }
    return 0;
}
