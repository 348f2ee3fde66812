// Reading the "updater" entry of the plugin settings.
#include "release_manifest.hpp"
#include "shell/updater.hpp"
#include "update_url.hpp"

namespace shell {

namespace {

Status read_optional_string(const nlohmann::json& entry, const char* key, std::string& out) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return {};
    if (!it->is_string()) return make_error(std::string("updater ") + key + " must be a string");
    out = it->get<std::string>();
    return {};
}

// The updater will only ever fetch from an endpoint that passes its URL rule, so an entry with
// any other endpoint is refused whole rather than failing later at every check. The version is
// not known here; a sample one stands in for it.
Status check_endpoint(const std::string& endpoint) {
    const std::string url = detail::expand_endpoint(endpoint, detail::platform_target(),
                                                    detail::platform_arch(), "0.0.0");
    if (auto checked = detail::parse_update_url(url); !checked) return checked.error();
    return {};
}

}  // namespace

Result<UpdaterConfig> read_updater_config(const nlohmann::json& entry) {
    if (!entry.is_object()) return make_error("the updater configuration must be an object");
    const auto pubkey = entry.find("pubkey");
    if (pubkey == entry.end()) return make_error("the updater configuration needs a pubkey");
    if (!pubkey->is_string()) return make_error("updater pubkey must be a string");
    UpdaterConfig config;
    config.pubkey = pubkey->get<std::string>();
    if (const auto endpoints = entry.find("endpoints");
        endpoints != entry.end() && !endpoints->is_null()) {
        if (!endpoints->is_array()) return make_error("updater endpoints must be a list");
        for (const auto& endpoint : *endpoints) {
            if (!endpoint.is_string()) return make_error("updater endpoints must be strings");
            if (auto checked = check_endpoint(endpoint.get<std::string>()); !checked) {
                return checked.error();
            }
            config.endpoints.push_back(endpoint.get<std::string>());
        }
    }
    if (auto path = read_optional_string(entry, "install_path", config.install_path); !path) {
        return path.error();
    }
    return config;
}

}  // namespace shell
