/*
 * Tests version handling in config: parsing and formatting of semantic version text, precedence
 * between versions, and exact-key lookup of plugin settings in an ApplicationConfiguration. The
 * version tests feed lists of accepted and rejected strings and compare every pair of an ascending
 * list.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/config.hpp"

namespace shell {
namespace {

// Each accepted text must format back to exactly the same text, so the pre-release and build parts
// are kept verbatim. The last case is the largest 64-bit unsigned value, and one more than it is
// rejected below.
TEST(Versions, ParseAcceptsSemanticVersionsAndFormatRestoresThem) {
    for (const char* text :
         {"0.5.0", "1.2.3", "10.20.30", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7",
          "1.0.0-x.7.z.92", "1.0.0-x-y-z.--", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85",
          "1.0.0+0.build.1-rc.10000aaa-kk-0.1", "18446744073709551615.0.0"}) {
        auto v = parse_version(text);
        ASSERT_TRUE(v) << text << ": " << v.error().message;
        EXPECT_EQ(format_version(*v), text);
    }
    // pre and build are stored without their leading '-' and '+'.
    auto v = parse_version("1.2.3-rc.1+b.7");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 1u);
    EXPECT_EQ(v->minor, 2u);
    EXPECT_EQ(v->patch, 3u);
    EXPECT_EQ(v->pre, "rc.1");
    EXPECT_EQ(v->build, "b.7");
}

// Rejected: missing or extra parts, leading zeros in numeric parts and numeric pre-release
// identifiers, empty identifiers, characters outside letters, digits and '-', surrounding spaces,
// a "v" prefix, signs, and overflow of a 64-bit part.
TEST(Versions, ParseRejectsMalformedText) {
    for (const char* text :
         {"",           "1",      "1.2",      "1.2.3.4",        "01.2.3",
          "1.02.3",     "1.2.03", "v1.2.3",   " 1.2.3",         "1.2.3 ",
          "1.2.3-",     "1.2.3+", "1.2.3-01", "1.2.3-alpha..1", "1.2.3-al_pha",
          "1.2.3+b..1", "1.2.-3", "-1.2.3",   "1.2.3-alpha+",   "18446744073709551616.0.0",
          "1.x.3"}) {
        EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
    }
    // Leading zeros are allowed in build metadata only.
    EXPECT_TRUE(parse_version("1.2.3+001"));
}

TEST(Versions, PrecedenceFollowsTheStandardOrder) {
    const std::vector<std::string> ascending = {
        "0.9.9",      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
        "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
        "1.0.0",      "1.0.1",        "1.9.0",         "1.10.0",
        "2.0.0"};
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            // The result must be exactly -1, 0 or 1, not just any negative or positive number,
            // since EXPECT_EQ compares it to these values.
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ(compare_versions(*parse_version(ascending[i]), *parse_version(ascending[j])),
                      expected)
                << ascending[i] << " vs " << ascending[j];
        }
    }
    // Build metadata plays no part in precedence, so "+a" and "+b" compare equal.
    EXPECT_EQ(compare_versions(*parse_version("1.0.0+a"), *parse_version("1.0.0+b")), 0);
    // Long numeric identifiers compare as numbers, not as text.
    EXPECT_LT(compare_versions(*parse_version("1.0.0-9"), *parse_version("1.0.0-10")), 0);
    // These identifiers are too long for a 64-bit integer, yet the one ending in ...98 must still
    // order before the one ending in ...99.
    EXPECT_LT(compare_versions(*parse_version("1.0.0-99999999999999999998"),
                               *parse_version("1.0.0-99999999999999999999")),
              0);
}

TEST(Config, PluginSettingsAreLookedUpByExactKey) {
    ApplicationConfiguration config;
    config.plugins["deep-link"] = {{"desktop", {{"schemes", {"kestro"}}}}};
    auto entry = read_plugin_config(config, "deep-link");
    ASSERT_TRUE(entry);
    EXPECT_EQ((*entry)["desktop"]["schemes"][0], "kestro");
    // Keys match exactly: "deep_link" and a trailing space both miss.
    EXPECT_FALSE(read_plugin_config(config, "deep_link"));
    EXPECT_FALSE(read_plugin_config(config, "deep-link "));
}

}  // namespace
}  // namespace shell
