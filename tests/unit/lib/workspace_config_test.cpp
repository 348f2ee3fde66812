/*
 * Tests how the workspace origin is chosen from KESTRO_ENV and KESTRO_DASHBOARD_URL.
 * `check_workspace_url` returns either the normalised origin string or a `WorkspaceConfigError`
 * carrying a reason, and `resolve_workspace_url` ends the process with status 101 on error. Tests
 * set both variables through `set_var`, and the fixture unsets them after each test so cases
 * cannot leak into one another. The message escaping and `is_same_origin` are checked separately.
 */
#include "lib/workspace_config.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

namespace {

using kestro_lib::check_workspace_url;
using kestro_lib::WorkspaceConfigError;

// An empty optional unsets the variable, which keeps "unset" apart from an empty string: an empty
// KESTRO_ENV is an unknown environment rather than the default.
void set_var(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

struct Case {
    std::optional<std::string> env;
    std::optional<std::string> dashboard;
    std::string expected;  // the origin, or the reason
    // Selects which alternative of the result is expected, and whether `expected` is compared as
    // the origin or as the reason.
    bool ok;
};

const std::string kHttps = kestro_lib::kReasonNotHttpsOrigin;
const std::string kInvalid = kestro_lib::kReasonInvalidUrl;
const std::string kUnknown = kestro_lib::kReasonUnknownEnv;

class WorkspaceConfigTest : public ::testing::Test {
  protected:
    void TearDown() override {
        unsetenv("KESTRO_ENV");
        unsetenv("KESTRO_DASHBOARD_URL");
    }
};

TEST_F(WorkspaceConfigTest, ResolvesFromTheEnvironment) {
    const std::optional<std::string> none;
    // Environment names must match exactly, with no case folding or trimming, and staging alone is
    // an error. A dashboard URL overrides any KESTRO_ENV. "localhost:3000" parses with a scheme,
    // so it is rejected as not an https origin rather than as invalid. Normalising lower-cases the
    // host, drops a lone "/" and a default port, compresses IPv6 and reads 0x7f.1 as 127.0.0.1.
    // Plain http is accepted only for these loopback names; a longer path, an empty query or
    // fragment, credentials and other schemes are all rejected.
    const Case cases[] = {
        // KESTRO_ENV alone
        {none, none, kestro_lib::kProductionOrigin, true},
        {"production", none, kestro_lib::kProductionOrigin, true},
        {"prod", none, kestro_lib::kProductionOrigin, true},
        {"development", none, "http://127.0.0.1:3410", true},
        {"dev", none, "http://127.0.0.1:3410", true},
        {"Dev", none, kUnknown, false},
        {"DEVELOPMENT", none, kUnknown, false},
        {" dev", none, kUnknown, false},
        {"", none, kUnknown, false},
        {"staging", none, kestro_lib::kReasonStagingNeedsUrl, false},
        // KESTRO_DASHBOARD_URL wins over any KESTRO_ENV
        {"staging", "https://staging.example.test", "https://staging.example.test", true},
        {"bogus", "https://example.test", "https://example.test", true},
        {"dev", "", kInvalid, false},
        {none, "example.test", kInvalid, false},
        {none, "localhost:3000", kHttps, false},
        // normalisation
        {none, "https://Example.TEST", "https://example.test", true},
        {none, "https://example.test/", "https://example.test", true},
        {none, "https://example.test:443", "https://example.test", true},
        {none, "https://example.test:8443", "https://example.test:8443", true},
        {none, "http://localhost:3000", "http://localhost:3000", true},
        {none, "http://127.0.0.1:80", "http://127.0.0.1", true},
        {none, "http://LOCALHOST:5173", "http://localhost:5173", true},
        {none, "http://[0:0:0:0:0:0:0:1]:3000", "http://[::1]:3000", true},
        {none, "http://0x7f.1", "http://127.0.0.1", true},
        // rejected origins
        {none, "http://example.test", kHttps, false},
        {none, "http://192.168.1.10", kHttps, false},
        {none, "http://localhost.", kHttps, false},
        {none, "http://127.0.0.2", kHttps, false},
        {none, "http://0.0.0.0", kHttps, false},
        {none, "https://example.test/app", kHttps, false},
        {none, "https://example.test//", kHttps, false},
        {none, "https://example.test/?", kHttps, false},
        {none, "https://example.test/?q=1", kHttps, false},
        {none, "https://example.test/#", kHttps, false},
        {none, "https://user@example.test", kHttps, false},
        {none, "https://:secret@example.test", kHttps, false},
        {none, "ws://localhost", kHttps, false},
        {none, "file:///tmp/x", kHttps, false},
        {none, "mailto:a@example.test", kHttps, false},
    };
    // Both variables are set for every case, so nothing from the previous row carries over.
    for (const Case& c : cases) {
        set_var("KESTRO_ENV", c.env);
        set_var("KESTRO_DASHBOARD_URL", c.dashboard);
        const auto result = check_workspace_url();
        const std::string label =
            "KESTRO_ENV=" + c.env.value_or("<unset>") + " URL=" + c.dashboard.value_or("<unset>");
        if (c.ok) {
            ASSERT_TRUE(std::holds_alternative<std::string>(result)) << label;
            EXPECT_EQ(std::get<std::string>(result), c.expected) << label;
        } else {
            ASSERT_TRUE(std::holds_alternative<WorkspaceConfigError>(result)) << label;
            EXPECT_EQ(std::get<WorkspaceConfigError>(result).reason, c.expected) << label;
        }
    }
}

// The production constant is already in normalised form, so feeding it back as a URL returns it
// unchanged.
TEST_F(WorkspaceConfigTest, ProductionOriginPassesItsOwnValidation) {
    set_var("KESTRO_DASHBOARD_URL", std::string(kestro_lib::kProductionOrigin));
    const auto result = check_workspace_url();
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), kestro_lib::kProductionOrigin);
}

// The invalid byte makes the URL count as unset, so KESTRO_ENV=dev decides and gives the local
// origin.
TEST_F(WorkspaceConfigTest, NonUtf8ValueCountsAsAbsent) {
    set_var("KESTRO_ENV", std::string("dev"));
    set_var("KESTRO_DASHBOARD_URL", std::string("https://example.test/\xff"));
    const auto result = check_workspace_url();
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), "http://127.0.0.1:3410");
}

// EXPECT_EXIT runs this in a child process; the anchored pattern requires stderr to be exactly the
// message with the reason in quotes, followed by one newline.
TEST_F(WorkspaceConfigTest, InvalidConfigurationStopsWithStatus101) {
    set_var("KESTRO_ENV", std::string("Dev"));
    EXPECT_EXIT(kestro_lib::resolve_workspace_url(), ::testing::ExitedWithCode(101),
                "^Invalid Kestro desktop workspace configuration: \"Unknown KESTRO_ENV; use "
                "development, staging, or production\"\n$");
}

// The reason is wrapped in quotes, with each quote and backslash escaped: a "b" \c becomes "a
// \"b\" \\c".
TEST(WorkspaceFatalMessage, EscapesQuotesAndBackslashes) {
    EXPECT_EQ(kestro_lib::workspace_config_fatal_message(R"(a "b" \c)"),
              R"(Invalid Kestro desktop workspace configuration: "a \"b\" \\c")");
}

TEST(SameOrigin, FollowsTheUrlStandard) {
    struct Pair {
        const char* a;
        const char* b;
        bool same;
    };
    // An explicit default port matches no port, and a blob URL takes the origin of the URL inside
    // it. The about, data and file URLs have opaque origins, which compare unequal even to
    // themselves.
    const Pair pairs[] = {
        {"https://example.test:443/x", "https://example.test/y", true},
        {"http://example.test/", "https://example.test/", false},
        {"https://example.test/", "https://example.test:8443/", false},
        {"https://a.example.test/", "https://b.example.test/", false},
        {"blob:https://example.test/1234", "https://example.test/", true},
        {"about:blank", "about:blank", false},
        {"data:text/plain,x", "data:text/plain,x", false},
        {"file:///tmp/x", "file:///tmp/x", false},
    };
    for (const Pair& p : pairs) {
        const auto a = kurl::parse_url(p.a);
        const auto b = kurl::parse_url(p.b);
        ASSERT_TRUE(a && b) << p.a << " " << p.b;
        EXPECT_EQ(kestro_lib::is_same_origin(*a, *b), p.same) << p.a << " vs " << p.b;
    }
}

}  // namespace
