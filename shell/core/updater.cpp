/*
 * Reads the updater settings and supplies an updater service that has only a name. Getting an
 * updater, checking for a release and installing one each answer that the updater is not
 * available.
 */
#include "shell/updater.hpp"

namespace shell {

Result<UpdaterConfig> read_updater_config(const nlohmann::json& entry) {
    // A missing or non-string pubkey refuses the whole entry; missing endpoints leave the list
    // empty.
    if (!entry.is_object() || !entry.contains("pubkey") || !entry["pubkey"].is_string()) {
        return make_error("updater configuration needs a pubkey");
    }
    UpdaterConfig config;
    config.pubkey = entry["pubkey"].get<std::string>();
    if (entry.contains("endpoints")) {
        if (!entry["endpoints"].is_array()) return make_error("endpoints must be a list");
        for (const auto& e : entry["endpoints"]) {
            // One non-string endpoint refuses the entry; the endpoint texts themselves are not
            // checked as URLs here.
            if (!e.is_string()) return make_error("endpoints must be texts");
            config.endpoints.push_back(e.get<std::string>());
        }
    }
    return config;
}

namespace {
class UpdaterPlugin : public Plugin {
public:
    std::string name() const override { return "updater"; }
};
}  // namespace

std::shared_ptr<Plugin> make_updater_plugin() { return std::make_shared<UpdaterPlugin>(); }

// Every call fails, whatever the application.
Result<std::shared_ptr<Updater>> get_updater(const ShellApp& app) {
    (void)app;
    return make_error("the updater is not available");
}

asio::awaitable<UpdateCheckResult> check_for_update(std::shared_ptr<Updater> updater) {
    (void)updater;
    co_return UpdaterError{"the updater is not available"};
}

asio::awaitable<std::optional<UpdaterError>> download_and_install_update(
    AvailableUpdate update, DownloadProgress on_progress, DownloadFinished on_finish) {
    (void)update;
    (void)on_progress;
    (void)on_finish;
    co_return UpdaterError{"the updater is not available"};
}

}  // namespace shell
