/*
 * Assembles the context in a fixed order: configuration, embedded assets, package information,
 * then the runtime authority built from the manifest map and the access table. The table builder
 * and the version parser can throw, and then no context is produced.
 */
#include "context/context.hpp"

#include "context/access_grant.hpp"
#include "context/app_config.hpp"
#include "context/manifests.hpp"
#include "context/window_icon.hpp"
#include "shell/acl.hpp"
#include "shell/page_scripts.hpp"

namespace kestro_lib {

shell::ApplicationContext build_context(AssetTable assets) {
    shell::ApplicationContext context;
    context.config = build_configuration();
    auto owned_assets = shell::embed_assets(std::move(assets));
    context.package = build_package_information();
    auto manifests = build_manifest_map();
    auto table = build_access_table();
    context.runtime_authority =
        shell::new_runtime_authority(std::move(manifests), std::move(table));
    context.assets = std::move(owned_assets);
    const auto icon = default_window_icon();
    context.default_window_icon_rgba.assign(icon.begin(), icon.end());
    // These dimensions are fixed here rather than taken from the icon data, so they must match
    // what default_window_icon returns.
    context.default_window_icon_width = 32;
    context.default_window_icon_height = 32;
    context.page_scripts = shell::default_page_scripts();
    return context;
}

}  // namespace kestro_lib
