#pragma once
// The compiled-in application configuration, package information and context handed to the shell.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/assets.hpp"
#include "shell/result.hpp"

namespace shell {

class RuntimeAuthority;

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;    // pre-release part, without "-"
    std::string build;  // build metadata, without "+"
};

// Semantic Versioning 2.0.0 text form.
Result<Version> parse_version(std::string_view text);
std::string format_version(const Version& v);
// Precedence order: <0, 0, >0 (build metadata ignored).
int compare_versions(const Version& a, const Version& b);

using CspPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

struct AssetProtocolScope {
    // The list form (allowed paths), or allow and deny lists.
    std::variant<std::vector<std::string>,
                 std::pair<std::vector<std::string>, std::vector<std::string>>>
        paths = std::vector<std::string>{};
};

struct SecurityConfig {
    std::optional<CspPolicy> csp;
    std::optional<CspPolicy> dev_csp;
    bool freeze_prototype = false;
    std::variant<bool, std::vector<std::string>> dangerous_disable_asset_csp_modification = false;
    bool asset_protocol_enable = false;
    AssetProtocolScope asset_protocol_scope;
    // Plain, or isolation with a folder.
    std::optional<std::string> isolation_dir;
    // Each entry: a capability identifier (reference); inline capabilities are not used.
    std::vector<std::string> capabilities;
    std::optional<std::map<std::string, std::string>> headers;
};

struct AppSection {
    std::vector<nlohmann::json> windows;  // window descriptions built from configuration: none
    SecurityConfig security;
    std::optional<nlohmann::json> tray_icon;
    bool macos_private_api = false;
    bool with_global_api = false;
    bool enable_gtk_app_id = false;
};

struct BuildSection {
    std::optional<std::string> dev_url;
    std::optional<std::string> frontend_dist;
    std::optional<std::string> runner;
    std::optional<std::string> before_dev_command;
    std::optional<std::string> before_build_command;
    std::optional<std::string> before_bundle_command;
    std::optional<std::vector<std::string>> features;
    std::vector<std::string> additional_watch_folders;
    bool remove_unused_commands = false;
};

struct BundleSection {
    bool active = false;
    std::string targets = "all";
    bool create_updater_artifacts = false;
    bool use_local_tools_dir = false;
    std::vector<std::string> icons;
    std::optional<std::string> publisher, homepage, copyright, license, license_file, category,
        short_description, long_description;
    std::optional<std::vector<std::string>> resources, file_associations, external_bin;
    nlohmann::json windows = nlohmann::json::object();  // the shell's defaults
    nlohmann::json linux = nlohmann::json::object();
    nlohmann::json macos = nlohmann::json::object();
    nlohmann::json ios = nlohmann::json::object();
    nlohmann::json android = nlohmann::json::object();
};

struct ApplicationConfiguration {
    std::optional<std::string> product_name;
    std::string identifier;
    std::optional<std::string> version;
    std::optional<std::string> main_binary_name;
    std::optional<std::string> schema;
    AppSection app;
    BuildSection build;
    BundleSection bundle;
    std::map<std::string, nlohmann::json> plugins;
};

struct PackageInformation {
    std::string name;  // display name
    Version version;
    const char* authors = "";
    const char* description = "";
    const char* crate_name = "";
};

// The shell's default packaging section of one platform ("windows", "linux", "macos").
nlohmann::json default_config_section(std::string_view platform);

// Page scripts injected into every top-level page, in order.
struct PageScript {
    std::string name;
    std::string source;
};

struct ApplicationContext {
    ApplicationConfiguration config;
    PackageInformation package;
    std::shared_ptr<const Assets> assets;
    std::vector<PageScript> page_scripts;
    std::vector<std::uint8_t> default_window_icon_rgba;
    std::uint32_t default_window_icon_width = 0;
    std::uint32_t default_window_icon_height = 0;
    // The resolved page access grant; without one, every command-set call is refused.
    std::shared_ptr<const RuntimeAuthority> runtime_authority;
};

// Copy of a plugin's configuration entry; an error when absent.
Result<nlohmann::json> read_plugin_config(const ApplicationConfiguration& config,
                                          std::string_view plugin);

}  // namespace shell
