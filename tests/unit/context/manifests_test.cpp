/*
 * Checks the permission manifest map the library builds: its keys and their order, the count of
 * permissions and permission sets in each manifest, the shape of every core permission, and the
 * file-access default set and path scopes. The map is built once and shared by all tests. A
 * recursive helper expands a set into the commands its permissions allow or deny and counts their
 * allow-scope entries, so the fs default set can be compared as a whole.
 */
#include "context/manifests.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

// A function-local static: built on the first call, then reused by every test.
const shell::ManifestMap& manifests() {
    static const shell::ManifestMap map = kestro_lib::build_manifest_map();
    return map;
}

TEST(Manifests, SeventeenKeysInByteOrder) {
    std::vector<std::string> keys;
    for (const auto& [key, _] : manifests()) keys.push_back(key);
    // Byte order puts "core" before "core:app" as its prefix, and every "core" key before
    // "deep-link" since 'c' sorts before 'd'.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                        "core:resources", "core:tray", "core:webview", "core:window", "deep-link",
                        "dialog", "fs", "global-shortcut", "opener", "process", "updater"}));
}

TEST(Manifests, PermissionAndSetCounts) {
    // Each pair is (permissions, permission sets); only fs has sets, 151 of them.
    const std::pair<const char*, std::pair<std::size_t, std::size_t>> expected[] = {
        {"core", {0, 0}},           {"core:app", {28, 0}},        {"core:event", {8, 0}},
        {"core:image", {10, 0}},    {"core:menu", {44, 0}},       {"core:path", {16, 0}},
        {"core:resources", {2, 0}}, {"core:tray", {22, 0}},       {"core:webview", {36, 0}},
        {"core:window", {152, 0}},  {"deep-link", {8, 0}},        {"dialog", {10, 0}},
        {"fs", {136, 151}},         {"global-shortcut", {10, 0}}, {"opener", {7, 0}},
        {"process", {4, 0}},        {"updater", {8, 0}},
    };
    std::size_t total_plugin = 0;
    for (const auto& [key, counts] : expected) {
        const auto& m = manifests().at(key);
        EXPECT_EQ(m.permissions.size(), counts.first) << key;
        EXPECT_EQ(m.permission_sets.size(), counts.second) << key;
        // Every manifest must have a default set named "default" with an empty description, and
        // none may carry a global scope schema.
        ASSERT_TRUE(m.default_set) << key;
        EXPECT_EQ(m.default_set->identifier, "default");
        EXPECT_EQ(m.default_set->description, "");
        EXPECT_FALSE(m.global_scope_schema);
        // find("core") != 0 keeps keys that do not begin with "core": 8 + 10 + 136 + 10 + 7 + 4 +
        // 8 = 183.
        if (std::string(key).find("core") != 0) total_plugin += m.permissions.size();
    }
    EXPECT_EQ(total_plugin, 183u);
}

TEST(Manifests, EveryCorePermissionAllowsOrDeniesExactlyOneCommand) {
    for (const auto& [key, m] : manifests()) {
        if (!key.starts_with("core")) continue;
        for (const auto& [id, p] : m.permissions) {
            EXPECT_EQ(id, p.identifier);
            // Allow and deny lists together name exactly one command, and no optional field is
            // set.
            EXPECT_EQ(p.commands_allow.size() + p.commands_deny.size(), 1u) << key << " " << id;
            EXPECT_FALSE(p.description || p.scope_allow || p.scope_deny || p.platforms ||
                         p.version);
        }
    }
    const auto& core = manifests().at("core").default_set->permissions;
    // A vector comparison, so the nine core defaults must appear in this exact order.
    EXPECT_EQ(core, (std::vector<std::string>{
                        "core:path:default", "core:event:default", "core:window:default",
                        "core:webview:default", "core:app:default", "core:image:default",
                        "core:resources:default", "core:menu:default", "core:tray:default"}));
    EXPECT_EQ(manifests().at("core:resources").default_set->permissions,
              std::vector<std::string>{"allow-close"});
    EXPECT_EQ(manifests().at("core:app").default_set->permissions.size(), 7u);
    EXPECT_EQ(manifests().at("core:window").default_set->permissions.size(), 26u);
    EXPECT_EQ(manifests().at("core:menu").permissions.at("allow-remove-at").commands_allow,
              std::vector<std::string>{"remove_at"});
    EXPECT_EQ(manifests().at("core:resources").permissions.at("allow-close").commands_allow,
              std::vector<std::string>{"close"});
}

// Expands a default set or permission set to its permissions' commands and scope entries.
void expand(const shell::PermissionManifest& m, const std::string& id, std::set<std::string>& cmds,
            std::size_t& entries, std::set<std::string>& denied) {
    // An id naming a set takes precedence; each member is expanded in turn, and a member may
    // itself be a set.
    if (const auto set = m.permission_sets.find(id); set != m.permission_sets.end()) {
        for (const auto& member : set->second.permissions) expand(m, member, cmds, entries, denied);
        return;
    }
    // Otherwise the id must name a permission; at() does not insert a missing one.
    const auto& p = m.permissions.at(id);
    cmds.insert(p.commands_allow.begin(), p.commands_allow.end());
    denied.insert(p.commands_deny.begin(), p.commands_deny.end());
    // Only allow-scope entries are counted; deny scopes add nothing.
    if (p.scope_allow) entries += p.scope_allow->size();
}

TEST(Manifests, FileAccessDefaultSetAndScopes) {
    const auto& fs = manifests().at("fs");
    std::set<std::string> commands, denied;
    std::size_t entries = 0;
    for (const auto& member : fs.default_set->permissions) {
        expand(fs, member, commands, entries, denied);
    }
    // The expected set includes two "scope-" names, which some default member lists among its
    // allowed commands.
    EXPECT_EQ(commands,
              (std::set<std::string>{"mkdir", "read_dir", "read_file", "read_text_file",
                                     "read_text_file_lines", "read_text_file_lines_next", "exists",
                                     "scope-app-index", "scope-app-recursive"}));
    // No member of the default set brings an allow-scope entry, and none denies a command.
    EXPECT_EQ(entries, 0u);
    EXPECT_TRUE(denied.empty());

    std::size_t path_entries = 0;
    for (const auto& [id, p] : fs.permissions) {
        // Sums the allow-scope entries of every permission whose id starts with "scope-", expected
        // to total 145.
        if (id.starts_with("scope-") && p.scope_allow) path_entries += p.scope_allow->size();
    }
    EXPECT_EQ(path_entries, 145u);
    const auto paths = [&](const char* id) {
        std::vector<std::string> out;
        // Each scope entry is a JSON object; at("path") takes its path string, in manifest order.
        for (const auto& e : *fs.permissions.at(id).scope_allow) out.push_back(e.at("path"));
        return out;
    };
    EXPECT_EQ(paths("scope-app-index"),
              (std::vector<std::string>{"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE",
                                        "$APPLOG"}));
    EXPECT_EQ(paths("scope-exe"), (std::vector<std::string>{"$EXE", "$EXE/*"}));
    EXPECT_EQ(paths("scope-appdata-recursive"),
              (std::vector<std::string>{"$APPDATA", "$APPDATA/**"}));
    EXPECT_EQ(fs.permissions.at("allow-write-file").commands_allow,
              (std::vector<std::string>{"write_file", "open", "write"}));
    EXPECT_EQ(fs.permissions.at("deny-write-file").commands_deny,
              std::vector<std::string>{"write_file"});
    EXPECT_EQ(fs.permission_sets.at("allow-app-meta").permissions,
              (std::vector<std::string>{"read-meta", "scope-app-index"}));
    const auto& scope = fs.permissions.at("scope");
    // The bare "scope" permission allows no command and holds no allow scope.
    EXPECT_TRUE(scope.commands_allow.empty() && !scope.scope_allow);
    // An empty default set: the global-shortcut plugin grants nothing by default.
    EXPECT_TRUE(manifests().at("global-shortcut").default_set->permissions.empty());
    const auto& urls = *manifests().at("opener").permissions.at("allow-default-urls").scope_allow;
    ASSERT_EQ(urls.size(), 4u);
    // Each opener entry is an object with a single "url" key; only the first and last of the four
    // are checked.
    EXPECT_EQ(urls[0], nlohmann::json({{"url", "mailto:*"}}));
    EXPECT_EQ(urls[3], nlohmann::json({{"url", "https://*"}}));
}

}  // namespace
