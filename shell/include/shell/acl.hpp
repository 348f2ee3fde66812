#pragma once
// The page access grant: permission manifests, the resolved command table and the runtime
// authority that checks every command-set call against it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"
#include "url/glob.hpp"
#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace shell {

struct PermissionDefinition {
    std::string identifier;
    std::optional<std::string> description;
    std::vector<std::string> commands_allow;
    std::vector<std::string> commands_deny;
    std::optional<std::vector<nlohmann::json>> scope_allow;
    std::optional<std::vector<nlohmann::json>> scope_deny;
    std::optional<std::vector<std::uint8_t>> platforms;
    std::optional<std::uint64_t> version;
};

struct PermissionSet {
    std::string identifier;
    std::string description;
    std::vector<std::string> permissions;  // stored order
};

struct PermissionManifest {
    std::optional<PermissionSet> default_set;
    std::map<std::string, PermissionDefinition> permissions;
    std::map<std::string, PermissionSet> permission_sets;
    std::optional<nlohmann::json> global_scope_schema;
};

using ManifestMap = std::map<std::string, PermissionManifest>;

// Local pages, or remote pages matching a URL pattern (kept with its source text).
struct ExecutionOrigin {
    struct Local {};
    struct Remote {
        kurl::UrlPattern pattern;
        std::string source;
    };
    std::variant<Local, Remote> kind;
};

struct CommandGrant {
    ExecutionOrigin origin;
    std::vector<kurl::GlobPattern> windows;
    std::vector<kurl::GlobPattern> webviews;
    std::optional<std::uint64_t> scope_id;
};

struct Scope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

struct ResolvedAccessTable {
    bool app_command_check = false;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed_commands;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> denied_commands;
    std::map<std::uint64_t, Scope> command_scopes;
    std::map<std::string, Scope, std::less<>> global_scopes;
};

// The calling page as the shell classifies it.
struct PageOrigin {
    struct Local {};
    struct Remote {
        kurl::Url url;
    };
    std::variant<Local, Remote> kind;
};

class RuntimeAuthority {
  public:
    RuntimeAuthority(ManifestMap manifests, ResolvedAccessTable table)
        : manifests_(std::move(manifests)), table_(std::move(table)) {}
    const ManifestMap& manifests() const { return manifests_; }
    const ResolvedAccessTable& table() const { return table_; }

  private:
    ManifestMap manifests_;
    ResolvedAccessTable table_;
};

std::shared_ptr<const RuntimeAuthority> new_runtime_authority(ManifestMap manifests,
                                                              ResolvedAccessTable table);

// The grants of `key` that admit the page in that window and web view, in table order; none when
// nothing admits it.
std::optional<std::vector<const CommandGrant*>> resolve_page_access(
    const RuntimeAuthority& authority, std::string_view key, std::string_view window_label,
    std::string_view webview_label, const PageOrigin& origin);

// The global scope of a command set (two empty lists when it has none).
const Scope& global_scope(const RuntimeAuthority& authority, std::string_view set_name);

// Local when the page is served by the shell itself; this shell serves no pages of its own, so
// every http(s) page is remote.
PageOrigin classify_page(const kurl::Url& page_url);

}  // namespace shell
