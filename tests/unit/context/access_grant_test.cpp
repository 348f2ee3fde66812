/*
 * Checks the access table and context the library builds: which command keys the table holds, the
 * grants and global scopes under them, how page access is resolved for a key, a window and a page
 * origin, and what the assembled context carries. One runtime authority, built once from an empty
 * manifest map and the library's access table, serves both table tests. Each decision case
 * resolves one key from one window and page and compares the number of matching grants, where zero
 * means the call is refused.
 */
#include "context/access_grant.hpp"

#include <gtest/gtest.h>

#include "context/context.hpp"
#include "shell/acl.hpp"

namespace {

// A function-local static, built on first call and reused by every later test in the binary.
const shell::RuntimeAuthority& authority() {
    static const auto a =
        shell::new_runtime_authority(shell::ManifestMap{}, kestro_lib::build_access_table());
    return *a;
}

TEST(AccessTable, TwentyEightKeysWithThreeGrantsAndTwoGlobalScopes) {
    const auto& t = authority().table();
    EXPECT_FALSE(t.app_command_check);
    // The count of 28 is checked again through the context's authority below, so the two checks
    // must change together.
    ASSERT_EQ(t.allowed_commands.size(), 28u);
    // Iteration follows key order, so these two checks pin the first and the last key; a new key
    // that sorts outside them breaks them.
    EXPECT_EQ(t.allowed_commands.begin()->first, "plugin:dialog|save");
    EXPECT_EQ(t.allowed_commands.rbegin()->first, "plugin:window|unmaximize");
    // Every key carries the same three grants in the same order: the local grant first, then the
    // two remote origins.
    for (const auto& [key, grants] : t.allowed_commands) {
        ASSERT_EQ(grants.size(), 3u) << key;
        EXPECT_TRUE(std::holds_alternative<shell::ExecutionOrigin::Local>(grants[0].origin.kind));
        EXPECT_EQ(std::get<shell::ExecutionOrigin::Remote>(grants[1].origin.kind).source,
                  "http://127.0.0.1:3410/**");
        EXPECT_EQ(std::get<shell::ExecutionOrigin::Remote>(grants[2].origin.kind).source,
                  "https://app.kestro.io/**");
        // The local grant names two windows; the cases below accept "main" and "search" and refuse
        // "other".
        EXPECT_EQ(grants[0].windows.size(), 2u);
        EXPECT_TRUE(grants[0].webviews.empty());
        EXPECT_FALSE(grants[0].scope_id);
    }
    EXPECT_TRUE(t.denied_commands.empty());
    EXPECT_TRUE(t.command_scopes.empty());
    // Only the fs and opener scopes exist: fs allows nothing, while opener holds four entries.
    ASSERT_EQ(t.global_scopes.size(), 2u);
    EXPECT_TRUE(t.global_scopes.at("fs").allow.empty());
    EXPECT_EQ(t.global_scopes.at("opener").allow.size(), 4u);
}

TEST(AccessTable, Decisions) {
    struct Case {
        const char* key;
        const char* window;
        const char* page;
        std::size_t grants;  // 0: refused
    };
    // A host alias, another scheme, another port on the local origin or another subdomain each
    // refuse. Any path, query, fragment or port under the https pattern matches, e.g. port 8443
    // still gives one grant. Keys match exactly, so a changed case, a trailing space or an extra
    // segment gives 0, and commands outside the table are refused even from a granted page.
    const Case cases[] = {
        {"plugin:event|listen", "search", "http://127.0.0.1:3410/desktop/search", 1},
        {"plugin:event|listen", "main", "http://127.0.0.1:3410/", 1},
        {"plugin:event|listen", "other", "http://127.0.0.1:3410/desktop/search", 0},
        {"plugin:event|emit", "main", "http://localhost:3410/", 0},
        {"plugin:event|emit", "main", "https://127.0.0.1:3410/", 0},
        {"plugin:event|emit", "main", "http://127.0.0.1:3411/", 0},
        {"plugin:event|emit", "main", "https://app.kestro.io/deep/path?q=1#f", 1},
        {"plugin:event|emit", "main", "http://app.kestro.io/", 0},
        {"plugin:event|emit", "main", "https://app.kestro.io:8443/x", 1},
        {"plugin:event|emit", "main", "https://staging.kestro.io/", 0},
        {"plugin:dialog|open", "main", "http://127.0.0.1:3410/", 0},
        {"plugin:fs|read_file", "main", "http://127.0.0.1:3410/", 0},
        {"plugin:process|exit", "main", "http://127.0.0.1:3410/", 0},
        {"plugin:window|show", "main", "http://127.0.0.1:3410/", 0},
        {"plugin:updater|check", "main", "http://127.0.0.1:3410/", 0},
        {"plugin:Event|listen", "main", "http://127.0.0.1:3410/", 0},
        {"plugin:event|listen ", "main", "http://127.0.0.1:3410/", 0},
        {"plugin:core:window|close", "main", "http://127.0.0.1:3410/", 0},
        {"plugin:window|close", "main", "http://127.0.0.1:3410/", 1},
    };
    for (const auto& c : cases) {
        const auto page = kurl::parse_url(c.page);
        ASSERT_TRUE(page) << c.page;
        // The window label is passed both as the window and as the webview label; classify_page
        // turns the parsed URL into a page origin.
        const auto grants = shell::resolve_page_access(authority(), c.key, c.window, c.window,
                                                       shell::classify_page(*page));
        // An empty result counts as zero, so a refusal and an empty grant list fail or pass alike.
        EXPECT_EQ(grants ? grants->size() : 0u, c.grants)
            << c.key << " " << c.window << " " << c.page;
    }
    // A local page in a granted window matches the local grant only.
    const auto local = shell::resolve_page_access(authority(), "plugin:path|join", "main", "main",
                                                  shell::PageOrigin{shell::PageOrigin::Local{}});
    ASSERT_TRUE(local);
    ASSERT_EQ(local->size(), 1u);
    // The single match is grants[0], the local grant; neither remote grant matches a local page.
    EXPECT_TRUE(std::holds_alternative<shell::ExecutionOrigin::Local>((*local)[0]->origin.kind));
}

// The context is built from an empty asset table, so no asset, iteration entry or CSP hash is
// expected.
TEST(Context, CarriesConfigurationPackageIconAndAuthority) {
    const auto c = kestro_lib::build_context(kestro_lib::AssetTable{});
    EXPECT_EQ(c.config.product_name, "Kestro");
    EXPECT_EQ(c.config.identifier, "io.kestro.app");
    EXPECT_EQ(c.config.identifier.size(), 13u);
    EXPECT_FALSE(c.config.version);
    EXPECT_EQ(c.config.plugins.size(), 1u);
    // Plugin keys are compared exactly: "updater" has no config entry, and the case-changed
    // "Deep-link" is absent.
    EXPECT_EQ(c.config.plugins.count("updater"), 0u);
    EXPECT_EQ(c.config.plugins.count("Deep-link"), 0u);
    EXPECT_EQ(c.config.plugins.at("deep-link"),
              nlohmann::json::parse(R"({"desktop":{"schemes":["kestro"]}})"));
    EXPECT_EQ(shell::format_version(c.package.version), "0.5.0");
    EXPECT_EQ(c.package.name, "Kestro");
    EXPECT_FALSE(c.config.app.security.freeze_prototype);
    EXPECT_EQ(c.config.bundle.icons.size(), 5u);
    EXPECT_EQ(c.default_window_icon_width, 32u);
    EXPECT_EQ(c.default_window_icon_height, 32u);
    // 32 by 32 pixels at 4 RGBA bytes each: 32 * 32 * 4 = 4096.
    EXPECT_EQ(c.default_window_icon_rgba.size(), 4096u);
    ASSERT_TRUE(c.runtime_authority);
    // 17 matches the key list checked in the manifests test.
    EXPECT_EQ(c.runtime_authority->manifests().size(), 17u);
    EXPECT_EQ(c.runtime_authority->table().allowed_commands.size(), 28u);
    ASSERT_TRUE(c.assets);
    EXPECT_FALSE(c.assets->get("index.html"));
    EXPECT_TRUE(c.assets->iter().empty());
    EXPECT_TRUE(c.assets->csp_hashes("index.html").empty());
    ASSERT_FALSE(c.page_scripts.empty());
}

}  // namespace
