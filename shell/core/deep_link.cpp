// Deep links: the links of the launch, and an event for each later batch.
#include "shell/deep_link.hpp"

#include <mutex>

#include "app_core.hpp"
#include "shell/events.hpp"

namespace shell {

namespace {

constexpr const char* kPluginName = "deep-link";

// Links that do not parse as URLs are dropped, so the result can be shorter than the input or
// empty.
std::vector<kurl::Url> parse_links(const std::vector<std::string>& links) {
    std::vector<kurl::Url> out;
    for (const auto& link : links) {
        if (auto url = kurl::parse_url(link)) out.push_back(std::move(*url));
    }
    return out;
}

// Accepts an array of entries, each read in turn, or an object whose "schemes" is one string or a
// list; other shapes and non-string items are skipped, e.g. [{"schemes":"a"},{"schemes":["b",1]}]
// gives a and b.
void add_schemes(const nlohmann::json& desktop, std::vector<std::string>& out) {
    if (desktop.is_array()) {
        for (const auto& entry : desktop) add_schemes(entry, out);
        return;
    }
    if (!desktop.is_object() || !desktop.contains("schemes")) return;
    const auto& schemes = desktop["schemes"];
    if (schemes.is_string()) out.push_back(schemes.get<std::string>());
    if (!schemes.is_array()) return;
    for (const auto& s : schemes) {
        if (s.is_string()) out.push_back(s.get<std::string>());
    }
}

class DeepLinkPlugin : public Plugin {
  public:
    std::string name() const override { return kPluginName; }

    Status initialize(const ShellApp& app) override {
        auto launch = parse_links(app.core().backend->launch_links());
        {
            std::lock_guard lock(mutex_);
            // Launch links are kept only when at least one parsed, so a launch without any leaves
            // current() empty rather than holding an empty list.
            if (!launch.empty()) current_ = std::move(launch);
        }
        // Weak, so the handler does not keep the core alive and does nothing once the application
        // is gone.
        std::weak_ptr<detail::AppCore> weak = app.core_ptr();
        detail::add_open_urls_handler(app.core(), [weak](const std::vector<std::string>& links) {
            auto app = detail::lock_app(weak);
            if (!app) return;
            auto urls = parse_links(links);
            // A batch with no parsable link emits nothing; otherwise one event carries every href
            // as a JSON array, and current_ keeps what the launch set.
            if (urls.empty()) return;
            nlohmann::json hrefs = nlohmann::json::array();
            for (const auto& u : urls) hrefs.push_back(u.href());
            (void)emit_event(app, kDeepLinkEvent, hrefs);
        });
        return {};
    }

    std::optional<std::vector<kurl::Url>> current() const {
        std::lock_guard lock(mutex_);
        return current_;
    }

  private:
    mutable std::mutex mutex_;
    std::optional<std::vector<kurl::Url>> current_;
};

}  // namespace

std::shared_ptr<Plugin> make_deep_link_plugin() {
    return std::make_shared<DeepLinkPlugin>();
}

Result<std::optional<std::vector<kurl::Url>>> get_current_deep_links(const ShellApp& app) {
    auto plugin = get_plugin<DeepLinkPlugin>(app, kPluginName);
    if (!plugin) return make_error("the deep-link plugin is not registered");
    return plugin->current();
}

std::vector<std::string> deep_link_schemes(const ShellApp& app) {
    std::vector<std::string> out;
    auto config = read_plugin_config(app, kPluginName);
    // A missing or malformed section gives an empty list rather than an error.
    if (!config || !config->is_object() || !config->contains("desktop")) return out;
    add_schemes((*config)["desktop"], out);
    return out;
}

}  // namespace shell
