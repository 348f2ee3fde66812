// The updater service and the preparation of an updater from its settings.
#include <algorithm>

#include "release_manifest.hpp"
#include "update_url.hpp"
#include "updater_impl.hpp"

namespace shell {

namespace {

class UpdaterPlugin : public Plugin {
  public:
    std::string name() const override { return "updater"; }

    // The "updater" entry is read and validated once, at initialization; any error there fails the
    // plugin's initialization.
    Status initialize(const ShellApp& app) override {
        auto entry = read_plugin_config(app, "updater");
        if (!entry) return entry.error();
        auto config = read_updater_config(entry.value());
        if (!config) return config.error();
        config_ = std::move(config.value());
        return {};
    }

    const UpdaterConfig& config() const { return config_; }

  private:
    UpdaterConfig config_;  // written once, before the plugin is visible to others
};

std::string user_agent_for(const PackageInformation& package) {
    // Spaces become dashes to keep the name a single token: "My App" at 1.2.0 gives
    // "My-App-Updater/1.2.0".
    std::string name = package.name.empty() ? "Kestro" : package.name;
    std::replace(name.begin(), name.end(), ' ', '-');
    return name + "-Updater/" + format_version(package.version);
}

}  // namespace

std::shared_ptr<Plugin> make_updater_plugin() {
    return std::make_shared<UpdaterPlugin>();
}

// Each call builds a fresh Updater from the stored configuration; nothing is cached between calls.
Result<std::shared_ptr<Updater>> get_updater(const ShellApp& app) {
    if (!app) return make_error("no application");
    const auto plugin = get_plugin<UpdaterPlugin>(app, "updater");
    if (!plugin) return make_error("the updater is not registered");
    const UpdaterConfig& config = plugin->config();
    // An empty endpoint list is refused here, before any check is attempted.
    if (config.endpoints.empty()) return make_error("the updater has no endpoints");
    auto key = detail::parse_minisign_public_key(config.pubkey);
    if (!key) return make_error("the updater public key is invalid: " + key.error().message);

    auto updater = std::make_shared<Updater>();
    updater->app = app;
    updater->public_key = key.value();
    updater->install_path = config.install_path;
    // The running version serves both as the baseline that decide compares against and as the
    // value for {{current_version}}.
    updater->current_version = package_info(app).version;
    updater->platform_key = detail::platform_key();
    updater->user_agent = user_agent_for(package_info(app));
    const std::string current = format_version(updater->current_version);
    for (const auto& endpoint : config.endpoints) {
        // The configuration check used a sample version; expansion is redone with the real one,
        // and the resulting text is what gets fetched.
        std::string url = detail::expand_endpoint(endpoint, detail::platform_target(),
                                                  detail::platform_arch(), current);
        // One endpoint that fails the URL rule fails the whole updater.
        if (auto checked = detail::parse_update_url(url); !checked) return checked.error();
        updater->endpoints.push_back(std::move(url));
    }
    return updater;
}

}  // namespace shell
