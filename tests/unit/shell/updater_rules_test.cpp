// The updater's reading of its settings and of release manifests, and its URL rule.
#include <gtest/gtest.h>

#include "release_manifest.hpp"
#include "shell/updater.hpp"
#include "update_url.hpp"

namespace shell {
namespace {

using nlohmann::json;

// `pubkey` must be a string, and an empty one is accepted. `endpoints` and `install_path` are
// optional and default to empty.
TEST(UpdaterConfig, ReadsTheEntryAndRejectsWrongTypes) {
    auto full = read_updater_config(json{{"pubkey", "KEY"},
                                         {"endpoints", {"https://a/1", "https://b/2"}},
                                         {"install_path", "/opt/kestro/kestro"}});
    ASSERT_TRUE(full) << full.error().message;
    EXPECT_EQ(full->pubkey, "KEY");
    EXPECT_EQ(full->endpoints, (std::vector<std::string>{"https://a/1", "https://b/2"}));
    EXPECT_EQ(full->install_path, "/opt/kestro/kestro");

    auto minimal = read_updater_config(json{{"pubkey", ""}});
    ASSERT_TRUE(minimal);
    EXPECT_TRUE(minimal->endpoints.empty());
    EXPECT_TRUE(minimal->install_path.empty());

    // Refused entries: a non-object or a missing or non-string `pubkey`; `endpoints` that is not
    // an array of strings; a non-string `install_path`; and any endpoint that fails the update URL
    // rule. Placeholders do not exempt an endpoint from the scheme check.
    const json rejected[] = {
        json::object(),
        json::array(),
        json{{"pubkey", nullptr}},
        json{{"pubkey", 42}},
        json{{"pubkey", "k"}, {"endpoints", "https://a"}},
        json{{"pubkey", "k"}, {"endpoints", {"https://a", 1}}},
        json{{"pubkey", "k"}, {"install_path", false}},
        json{{"pubkey", "k"}, {"endpoints", {"http://updates.example.test/latest.json"}}},
        json{{"pubkey", "k"}, {"endpoints", {"https://a/1", "not a url"}}},
        json{{"pubkey", "k"}, {"endpoints", {"ftp://127.0.0.1/{{target}}"}}},
    };
    for (const auto& entry : rejected) {
        EXPECT_FALSE(read_updater_config(entry)) << entry.dump();
    }
}

// Https is allowed to any host, with scheme and host case-insensitive. Plain http is allowed only
// when the parsed host is loopback: the whole 127 block, `::1`, or `localhost`. Hosts that merely
// begin with loopback text, and IPv4-mapped IPv6 forms, are refused.
TEST(UpdateUrls, HttpsAnywherePlainHttpOnlyToThisMachine) {
    const std::pair<const char*, bool> cases[] = {
        {"https://updates.example.com/latest.json", true},
        {"HTTPS://Updates.Example.com/x", true},
        {"http://127.0.0.1:8080/latest.json", true},
        {"http://127.8.9.10/x", true},
        {"http://[::1]:9000/x", true},
        {"http://localhost/x", true},
        {"http://LOCALHOST./x", false},  // a trailing dot is another domain name for the parser
        {"http://0x7f.1/x", true},       // still 127.0.0.1 once parsed
        {"http://updates.example.com/latest.json", false},
        {"http://128.0.0.1/x", false},
        {"http://[::2]/x", false},
        {"http://[::ffff:127.0.0.1]/x", false},
        {"http://127.0.0.1.example.com/x", false},
        {"http://localhost.example.com/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    for (const auto& [url, allowed] : cases) {
        EXPECT_EQ(detail::parse_update_url(url).ok(), allowed) << url;
    }
}

// `version_text` keeps the text as written, including a leading `v`. The parsed `version` drops
// it.
TEST(ReleaseManifest, ParsesTheReleaseAndItsPlatforms) {
    auto manifest = detail::parse_release_manifest(R"({
        "version": "v0.6.0", "notes": "Fixes", "pub_date": "2024-05-01T10:00:00Z",
        "platforms": {
            "linux-x86_64": {"url": "https://dl/x64", "signature": "SIG1"},
            "linux-aarch64": {"url": "https://dl/arm", "signature": "SIG2"}}})");
    ASSERT_TRUE(manifest) << manifest.error().message;
    EXPECT_EQ(manifest->version_text, "v0.6.0");
    EXPECT_EQ(format_version(manifest->version), "0.6.0");
    EXPECT_EQ(manifest->notes, "Fixes");
    EXPECT_EQ(manifest->pub_date, "2024-05-01T10:00:00Z");
    ASSERT_EQ(manifest->platforms.size(), 2u);
    EXPECT_EQ(manifest->platforms.at("linux-aarch64").url, "https://dl/arm");
    EXPECT_EQ(manifest->platforms.at("linux-x86_64").signature, "SIG1");

    // `version` is the only required field; missing platforms yield an empty map.
    auto bare = detail::parse_release_manifest(R"({"version": "1.0.0"})");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->platforms.empty());

    // Rejected manifests: empty or non-object text, a missing or non-string version, a version
    // without three parts, a non-string `notes`, `platforms` that is not an object, and a platform
    // entry without `signature`.
    const char* invalid[] = {
        "",
        "[]",
        R"({"notes": "no version"})",
        R"({"version": 6})",
        R"({"version": "six"})",
        R"({"version": "1.0"})",
        R"({"version": "1.0.0", "notes": 1})",
        R"({"version": "1.0.0", "platforms": []})",
        R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://x"}}})",
    };
    for (const char* text : invalid) {
        EXPECT_FALSE(detail::parse_release_manifest(text)) << text;
    }
}

// A leading `v` and build metadata are ignored. A prerelease ranks below its release. Numeric
// parts compare as numbers, so `0.10.0` beats `0.9.0` and `alpha.10` beats `alpha.9`. A prerelease
// with fewer fields ranks lower.
TEST(ReleaseManifest, VersionsCompareBySemanticVersionPrecedence) {
    const std::tuple<const char*, const char*, int> cases[] = {
        {"0.6.0", "0.5.0", 1},
        {"v0.5.0", "0.5.0", 0},
        {"0.5.0+build.7", "0.5.0", 0},
        {"0.5.0-beta.1", "0.5.0", -1},
        {"0.10.0", "0.9.0", 1},
        {"1.0.0-alpha.10", "1.0.0-alpha.9", 1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
    };
    for (const auto& [a, b, expected] : cases) {
        auto va = detail::parse_release_version(a);
        auto vb = detail::parse_release_version(b);
        ASSERT_TRUE(va && vb) << a << " " << b;
        const int got = compare_versions(va.value(), vb.value());
        // Maps any magnitude to -1, 0 or 1, so only the sign of `compare_versions` is checked.
        EXPECT_EQ((got > 0) - (got < 0), expected) << a << " vs " << b;
    }
}

TEST(ReleaseManifest, EndpointPlaceholdersAreFilledIn) {
    // Each occurrence of a known placeholder is replaced. Unknown names and single braces stay as
    // written.
    EXPECT_EQ(detail::expand_endpoint(
                  "https://u/{{target}}/{{arch}}/{{current_version}}?v={{current_version}}",
                  "linux", "x86_64", "0.5.0"),
              "https://u/linux/x86_64/0.5.0?v=0.5.0");
    EXPECT_EQ(detail::expand_endpoint("https://u/{{other}}/{target}", "linux", "x", "1"),
              "https://u/{{other}}/{target}");
    // The key combines the fixed `linux` target and this machine's architecture.
    EXPECT_EQ(detail::platform_key(), "linux-" + detail::platform_arch());
}

}  // namespace
}  // namespace shell
