#include <gtest/gtest.h>

#include <string>

#include "url/origin.hpp"
#include "url/url.hpp"

namespace {

kurl::Origin origin_of(const std::string& text) {
    auto url = kurl::parse_url(text);
    EXPECT_TRUE(url.has_value()) << text;
    return url ? kurl::url_origin(*url) : kurl::Origin{};
}

struct SameOriginCase {
    const char* a;
    const char* b;
    bool same;
    friend void PrintTo(const SameOriginCase& c, std::ostream* os) { *os << c.a << " vs " << c.b; }
};

class SameOrigin : public testing::TestWithParam<SameOriginCase> {};

TEST_P(SameOrigin, ComparesSchemeHostAndEffectivePort) {
    const auto& c = GetParam();
    EXPECT_EQ(kurl::same_origin(origin_of(c.a), origin_of(c.b)), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(kurl::same_origin(origin_of(c.b), origin_of(c.a)), c.same) << "not symmetric";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameOrigin,
    testing::Values(SameOriginCase{"https://a.test/x", "https://a.test/y?q#f", true},
                    SameOriginCase{"https://a.test:443/", "https://a.test/", true},
                    SameOriginCase{"http://a.test:80/", "http://a.test/", true},
                    SameOriginCase{"http://a.test/", "https://a.test/", false},
                    SameOriginCase{"http://a.test:443/", "https://a.test/", false},
                    SameOriginCase{"https://a.test:8443/", "https://a.test/", false},
                    SameOriginCase{"https://a.test/", "https://b.a.test/", false},
                    SameOriginCase{"https://user:pw@a.test/", "https://a.test/", true},
                    SameOriginCase{"https://A.TEST/", "https://a.test/", true},
                    // Host equality is by value, whatever notation the address was written in.
                    SameOriginCase{"http://0x7f.1/", "http://127.0.0.1/", true},
                    SameOriginCase{"http://[0:0::1]/", "http://[::1]/", true},
                    SameOriginCase{"blob:https://a.test/uuid", "https://a.test/", true},
                    SameOriginCase{"blob:https://a.test:8443/uuid", "https://a.test/", false},
                    SameOriginCase{"blob:ftp://a.test/uuid", "ftp://a.test/", false},
                    SameOriginCase{"ws://a.test/", "http://a.test/", false}));

TEST(Origin, OpaqueOriginsAreNeverSameOriginEvenWithThemselves) {
    for (const char* text : {"about:blank", "data:text/plain,hi", "file:///etc/hosts",
                             "blob:about:blank", "blob:not-a-url", "foo://a.test/"}) {
        auto origin = origin_of(text);
        EXPECT_TRUE(origin.opaque) << text;
        EXPECT_FALSE(kurl::same_origin(origin, origin)) << text;
        EXPECT_FALSE(kurl::same_origin(origin, origin_of(text))) << text;
        EXPECT_EQ(kurl::serialize_origin(origin), "null") << text;
    }
}

TEST(Origin, SerialisationShowsOnlyNonDefaultPorts) {
    EXPECT_EQ(kurl::serialize_origin(origin_of("https://a.test:443/p")), "https://a.test");
    EXPECT_EQ(kurl::serialize_origin(origin_of("https://a.test:80/p")), "https://a.test:80");
    EXPECT_EQ(kurl::serialize_origin(origin_of("ftp://[::1]:21/")), "ftp://[::1]");
    EXPECT_EQ(kurl::serialize_origin(origin_of("blob:http://a.test:8080/x")), "http://a.test:8080");
}

TEST(Origin, EffectivePortIsFilledInFromTheScheme) {
    EXPECT_EQ(origin_of("https://a.test/").port, 443);
    EXPECT_EQ(origin_of("ws://a.test/").port, 80);
    EXPECT_EQ(origin_of("http://a.test:8080/").port, 8080);
}

}  // namespace
