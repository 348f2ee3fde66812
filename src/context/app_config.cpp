/*
 * Fills the application configuration and package information from compile-time constants. The
 * only conditional part is the updater entry, which is added just when kUpdaterEntryJson is
 * non-empty. nlohmann::json::parse throws on malformed text. build_package_information throws when
 * kPackageVersion does not parse, and the message carries the parser's reason.
 */
#include "context/app_config.hpp"

#include <stdexcept>

#include "context/updater_entry.hpp"

namespace kestro_lib {

shell::ApplicationConfiguration build_configuration() {
    shell::ApplicationConfiguration c;
    c.product_name = kProductName;
    c.identifier = kIdentifier;

    c.app.security.capabilities = {"default"};
    c.app.security.freeze_prototype = false;
    c.app.security.dangerous_disable_asset_csp_modification = true;
    c.app.security.asset_protocol_enable = false;
    c.app.macos_private_api = true;
    c.app.with_global_api = true;
    c.app.enable_gtk_app_id = false;

    c.bundle.active = true;
    c.bundle.targets = "all";
    c.bundle.icons = {"icons/production/32x32.png", "icons/production/128x128.png",
                      "icons/production/128x128@2x.png", "icons/production/icon.icns",
                      "icons/production/icon.ico"};
    c.bundle.windows = shell::default_config_section("windows");
    c.bundle.linux = shell::default_config_section("linux");
    c.bundle.macos = shell::default_config_section("macos");
    c.bundle.ios = {{"minimumSystemVersion", "14.0"}};
    c.bundle.android = {{"minSdkVersion", 24}, {"autoIncrementVersionCode", false}};

    // Registers the "kestro" scheme for desktop deep links.
    c.plugins.insert_or_assign("deep-link", nlohmann::json{{"desktop", {{"schemes", {"kestro"}}}}});
    // Only builds configured with KESTRO_UPDATER_CONFIG carry updater settings.
    if (!kUpdaterEntryJson.empty()) {
        // Parses at call time, so a malformed compiled-in entry throws here rather than at build
        // time.
        c.plugins.insert_or_assign("updater", nlohmann::json::parse(kUpdaterEntryJson));
    }
    return c;
}

shell::PackageInformation build_package_information() {
    auto version = shell::parse_version(kPackageVersion);
    if (!version) throw std::runtime_error("invalid package version: " + version.error().message);
    shell::PackageInformation p;
    p.name = kProductName;
    p.version = std::move(version.value());
    p.authors = "";
    p.description = "";
    // crate_name also takes the product name, because nothing else supplies one.
    p.crate_name = kProductName;
    return p;
}

}  // namespace kestro_lib
