/*
 * Builds the seven plugin permission manifests. Most come from command_manifest, which gives an
 * allow and a deny permission for each command plus a "default" set naming permission ids. fs adds
 * grouped read and write permissions, path scopes for each base directory, and sets that pair a
 * group with a scope. opener adds a permission that carries URL scopes. build_manifest_map puts
 * the core and the plugin manifests into one map.
 */
#include <string>
#include <utility>
#include <vector>

#include "context/manifests.hpp"

namespace kestro_lib {

namespace {

using Names = std::vector<std::string>;

// Sets only the id and the allowed and denied command lists; every other member is left empty.
shell::PermissionDefinition permission(std::string id, Names allow = {}, Names deny = {}) {
    return shell::PermissionDefinition{
        std::move(id), {}, std::move(allow), std::move(deny), {}, {}, {}, {}};
}

// The default set is named "default" and lists permission ids that are not checked against the
// generated ones here.
shell::PermissionManifest command_manifest(const Names& commands, Names defaults) {
    shell::PermissionManifest m;
    m.default_set = shell::PermissionSet{"default", "", std::move(defaults)};
    add_command_permissions(m, commands);
    return m;
}

struct BaseDir {
    const char* name;
    Names variables;
};

// There are 25 entries in all: "app" stands for the five application variables, and each of the 24
// names below stands for one variable.
std::vector<BaseDir> base_directories() {
    std::vector<BaseDir> dirs = {
        {"app", {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}}};
    for (const char* name :
         {"appcache", "appconfig", "appdata", "applocaldata", "applog",   "audio",
          "cache",    "config",    "data",    "desktop",      "document", "download",
          "exe",      "font",      "home",    "localdata",    "log",      "picture",
          "public",   "resource",  "runtime", "temp",         "template", "video"}) {
        std::string variable = "$";
        // Uppercases by letter offset, so "applocaldata" gives "$APPLOCALDATA"; this works only
        // for lowercase letters, and every name listed is one.
        for (const char* c = name; *c; ++c) variable += static_cast<char>(*c - 'a' + 'A');
        dirs.push_back({name, {variable}});
    }
    return dirs;
}

std::vector<nlohmann::json> path_entries(const Names& variables, const char* suffix) {
    std::vector<nlohmann::json> out;
    for (const auto& v : variables) {
        out.push_back({{"path", v}});
        if (suffix != nullptr) out.push_back({{"path", v + suffix}});
    }
    return out;
}

shell::PermissionManifest fs_manifest() {
    const Names commands = {"copy_file",
                            "create",
                            "exists",
                            "fstat",
                            "ftruncate",
                            "lstat",
                            "mkdir",
                            "open",
                            "read",
                            "read_dir",
                            "read_file",
                            "read_text_file",
                            "read_text_file_lines",
                            "read_text_file_lines_next",
                            "remove",
                            "rename",
                            "seek",
                            "size",
                            "stat",
                            "truncate",
                            "unwatch",
                            "watch",
                            "write",
                            "write_file",
                            "write_text_file"};
    shell::PermissionManifest m = command_manifest(
        commands, {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"});
    // These two lines widen permissions that add_command_permissions generated: reading lines also
    // allows the continuation command, and writing a file also allows open and write.
    m.permissions["allow-read-text-file-lines"].commands_allow = {"read_text_file_lines",
                                                                  "read_text_file_lines_next"};
    m.permissions["allow-write-file"].commands_allow = {"write_file", "open", "write"};

    // Deny permissions that carry no commands and no scope of their own; deny-default below groups
    // them.
    for (const char* id : {"deny-webview-data-linux", "deny-webview-data-windows"}) {
        m.permissions[id] = permission(id);
    }
    // Group ids carry no allow- or deny- prefix, so they never collide with the generated
    // per-command names.
    const std::pair<const char*, Names> groups[] = {
        {"read-all",
         {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
          "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
          "unwatch"}},
        {"read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}},
        {"read-files",
         {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
          "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"}},
        {"read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}},
        {"write-all",
         {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
          "write_file", "write_text_file"}},
        {"write-files",
         {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file",
          "write_text_file"}},
        {"create-app-specific-dirs", {"mkdir", "scope-app-index"}},
        {"read-app-specific-dirs-recursive",
         {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
          "read_text_file_lines_next", "exists", "scope-app-recursive"}},
    };
    // Assignment replaces any earlier entry that has the same id.
    for (const auto& [id, allowed] : groups) m.permissions[id] = permission(id, allowed);
    m.permissions["scope"] = permission("scope");

    for (const auto& dir : base_directories()) {
        const std::string d = dir.name;
        // Captures m and dir by reference, so each call writes its scope permission straight into
        // this manifest for the current directory.
        auto add_scope = [&](const std::string& id, const char* suffix) {
            auto p = permission(id);
            p.scope_allow = path_entries(dir.variables, suffix);
            m.permissions[id] = std::move(p);
        };
        add_scope("scope-" + d + "-index", nullptr);
        add_scope("scope-" + d, "/*");
        add_scope("scope-" + d + "-recursive", "/**");

        // Six sets for each directory, each pairing one group with one scope; for example
        // allow-home-read is read-all plus scope-home, so 25 directories give 150 sets.
        const std::pair<const char*, std::pair<const char*, std::string>> sets[] = {
            {"-meta", {"read-meta", "scope-" + d + "-index"}},
            {"-meta-recursive", {"read-meta", "scope-" + d + "-recursive"}},
            {"-read", {"read-all", "scope-" + d}},
            {"-read-recursive", {"read-all", "scope-" + d + "-recursive"}},
            {"-write", {"write-all", "scope-" + d}},
            {"-write-recursive", {"write-all", "scope-" + d + "-recursive"}},
        };
        for (const auto& [suffix, members] : sets) {
            const std::string id = "allow-" + d + suffix;
            m.permission_sets[id] = shell::PermissionSet{id, "", {members.first, members.second}};
        }
    }
    // The fs default set names this set, so the two deny permissions are part of the fs defaults.
    m.permission_sets["deny-default"] = shell::PermissionSet{
        "deny-default", "", {"deny-webview-data-linux", "deny-webview-data-windows"}};
    return m;
}

}  // namespace

void add_plugin_manifests(shell::ManifestMap& map) {
    map["deep-link"] = command_manifest({"get_current", "is_registered", "register", "unregister"},
                                        {"allow-get-current"});
    map["dialog"] = command_manifest(
        {"ask", "confirm", "message", "open", "save"},
        {"allow-ask", "allow-confirm", "allow-message", "allow-save", "allow-open"});
    map["fs"] = fs_manifest();
    // An empty default set, so no global-shortcut command is granted by default.
    map["global-shortcut"] = command_manifest(
        {"is_registered", "register", "register_all", "unregister", "unregister_all"}, {});

    auto opener =
        command_manifest({"open_path", "open_url", "reveal_item_in_dir"},
                         {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"});
    // Referenced by name in the opener default set above, so this permission must keep that exact
    // id.
    auto urls = permission("allow-default-urls");
    urls.scope_allow = std::vector<nlohmann::json>{
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    opener.permissions["allow-default-urls"] = std::move(urls);
    map["opener"] = std::move(opener);

    map["process"] = command_manifest({"exit", "restart"}, {"allow-exit", "allow-restart"});
    map["updater"] = command_manifest(
        {"check", "download", "download_and_install", "install"},
        {"allow-check", "allow-download", "allow-install", "allow-download-and-install"});
}

shell::ManifestMap build_manifest_map() {
    shell::ManifestMap map;
    // Core manifests go in first; plugin keys carry no "core" prefix, so neither call overwrites
    // the other.
    add_core_manifests(map);
    add_plugin_manifests(map);
    return map;
}

}  // namespace kestro_lib
