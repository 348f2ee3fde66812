#include <gtest/gtest.h>

#include <string>

#include "url/host.hpp"
#include "url/url.hpp"

namespace {

using kurl::HostKind;

struct KindCase {
    const char* url;
    HostKind kind;
    const char* hostname;
    friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.url; }
};

class HostKinds : public testing::TestWithParam<KindCase> {};

// A label past ICU's Punycode limit of 1,000 code points.
std::string repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}
const std::string kLongLabelUrl = "http://" + repeat("\xC3\xBC", 1001) + "/";
const std::string kLongLabelHost = "xn--tda" + std::string(1000, 'a');
const std::string kLongLabelsUrl =
    "http://a" + repeat("\xC3\xBC", 1001) + "b." + repeat("\xC3\x9C", 1001) + ".test/";
const std::string kLongLabelsHost =
    "xn--ab-xka" + std::string(1000, 'a') + "." + kLongLabelHost + ".test";
// The long route still checks the label: a joiner needs a virama before it.
const std::string kLongLabelWithJoiner = repeat("\xC3\xBC", 1001) + "\xE2\x80\x8D";

TEST_P(HostKinds, ParserPicksTheKind) {
    const auto& c = GetParam();
    auto url = kurl::parse_url(c.url);
    ASSERT_TRUE(url) << c.url;
    ASSERT_TRUE(url->record().host.has_value()) << c.url;
    EXPECT_EQ(url->record().host->kind, c.kind) << c.url;
    EXPECT_EQ(url->hostname(), c.hostname) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostKinds,
    testing::Values(
        KindCase{"https://Example.COM/", HostKind::Domain, "example.com"},
        KindCase{"https://b\xC3\xBC\x63her.test/", HostKind::Domain, "xn--bcher-kva.test"},
        KindCase{kLongLabelUrl.c_str(), HostKind::Domain, kLongLabelHost.c_str()},
        KindCase{kLongLabelsUrl.c_str(), HostKind::Domain, kLongLabelsHost.c_str()},
        KindCase{"https://192.168.0.1/", HostKind::IPv4, "192.168.0.1"},
        // Any last label that reads as a number makes the whole host IPv4.
        KindCase{"https://0300.0xa8.1/", HostKind::IPv4, "192.168.0.1"},
        KindCase{"https://3232235521/", HostKind::IPv4, "192.168.0.1"},
        KindCase{"https://[2001:DB8:0:0:1:0:0:1]/", HostKind::IPv6, "[2001:db8::1:0:0:1]"},
        KindCase{"https://[::ffff:1.2.3.4]/", HostKind::IPv6, "[::ffff:102:304]"},
        KindCase{"foo://Example.COM/", HostKind::Opaque, "Example.COM"},
        KindCase{"foo://1.2.3.4/", HostKind::Opaque, "1.2.3.4"},
        KindCase{"foo:///path", HostKind::Empty, ""},
        KindCase{"file:///etc/hosts", HostKind::Empty, ""},
        KindCase{"file://localhost/etc/hosts", HostKind::Empty, ""}));

TEST(HostKinds, NoHostAtAll) {
    for (const char* text : {"mailto:a@b.test", "foo:/path", "data:,x"}) {
        auto url = kurl::parse_url(text);
        ASSERT_TRUE(url) << text;
        EXPECT_FALSE(url->has_host()) << text;
    }
}

TEST(HostEquality, ComparesKindAndValueNotText) {
    EXPECT_EQ(*kurl::parse_host("0x7F.1", false), kurl::Host::from_ipv4(0x7F000001));
    EXPECT_EQ(*kurl::parse_host("[0:0:0:0:0:0:0:1]", false), *kurl::parse_host("[::1]", false));
    // Same text, different kinds.
    EXPECT_NE(kurl::Host::domain("a.test"), kurl::Host::opaque("a.test"));
    EXPECT_NE(*kurl::parse_host("1.2.3.4", true), *kurl::parse_host("1.2.3.4", false));
    // Stale members of another kind must not matter.
    kurl::Host ipv4 = kurl::Host::from_ipv4(1);
    ipv4.text = "left over";
    EXPECT_EQ(ipv4, kurl::Host::from_ipv4(1));
    EXPECT_EQ(kurl::Host::opaque(""), kurl::Host::empty());
}

TEST(HostParser, RejectsWhatADomainCannotHold) {
    for (const char* bad : {"a b", "a%20b", "a<b", "a%25b", "xn--a.\xC3\x9F", "\xC2\xAD",
                            "1.2.3.256", "1.2.3.4.5", "0x100000000", "foo.09", "[::1", "[1::2::3]",
                            "[1:2:3:4:5:6:7:8:9]", "[::1.2.3.04]", kLongLabelWithJoiner.c_str()}) {
        EXPECT_FALSE(kurl::parse_host(bad, false).has_value()) << bad;
    }
    EXPECT_FALSE(kurl::parse_host("a b", true).has_value());
    EXPECT_TRUE(kurl::parse_host("a%20b", true).has_value());
}

TEST(HostSerialiser, CompressesTheFirstLongestZeroRunOnly) {
    struct Case {
        kurl::Ipv6Address address;
        const char* text;
    };
    for (const auto& c : {
             Case{{1, 0, 0, 2, 0, 0, 3, 4}, "[1::2:0:0:3:4]"},
             Case{{1, 0, 0, 2, 0, 0, 0, 4}, "[1:0:0:2::4]"},
             Case{{1, 0, 2, 0, 3, 0, 4, 0}, "[1:0:2:0:3:0:4:0]"},
             Case{{0, 0, 0, 0, 0, 0, 0, 0}, "[::]"},
             Case{{0xabcd, 0, 0, 0, 0, 0, 0, 0}, "[abcd::]"},
         }) {
        EXPECT_EQ(kurl::serialize_ipv6(c.address), c.text);
    }
}

}  // namespace
