// Configuration helpers: the shell's packaging defaults and plugin settings.
#include <string>

#include "shell/config.hpp"

namespace shell {

// Default bundle settings per platform, keyed by the exact names "windows", "linux" and "macos";
// any other name, including differently cased ones, gets an empty object.
nlohmann::json default_config_section(std::string_view platform) {
    using nlohmann::json;
    if (platform == "windows") {
        // Settings without a default are present as JSON null rather than left out, so this object
        // always carries these nine keys.
        return json{
            {"digestAlgorithm", nullptr},
            {"certificateThumbprint", nullptr},
            {"timestampUrl", nullptr},
            {"tsp", false},
            {"webviewInstallMode", {{"type", "downloadBootstrapper"}, {"silent", true}}},
            {"allowDowngrades", true},
            {"wix", nullptr},
            {"nsis", nullptr},
            {"signCommand", nullptr},
        };
    }
    if (platform == "linux") {
        return json{
            {"appimage", {{"bundleMediaFramework", false}, {"files", json::object()}}},
            {"deb", {{"files", json::object()}}},
            {"rpm", {{"release", "1"}, {"epoch", 0}, {"files", json::object()}}},
        };
    }
    if (platform == "macos") {
        return json{
            {"frameworks", json::array()},
            {"files", json::object()},
            {"minimumSystemVersion", "10.13"},
            {"hardenedRuntime", true},
            {"dmg",
             {{"windowSize", {{"width", 660}, {"height", 400}}},
              {"appPosition", {{"x", 180}, {"y", 170}}},
              {"applicationFolderPosition", {{"x", 480}, {"y", 170}}}}},
        };
    }
    return json::object();
}

Result<nlohmann::json> read_plugin_config(const ApplicationConfiguration& config,
                                          std::string_view plugin) {
    const auto it = config.plugins.find(std::string(plugin));
    if (it == config.plugins.end()) {
        // A plugin with no section is an error, not an empty object.
        return make_error("plugin config not found: " + std::string(plugin));
    }
    // The section is returned as stored, whatever its JSON type.
    return it->second;
}

}  // namespace shell
