#include "context/context.hpp"

#include "context/app_config.hpp"

namespace kestro_lib {

shell::ApplicationContext build_context(AssetTable assets) {
    (void)assets;
    shell::ApplicationContext context;
    context.config = build_configuration();
    context.package = build_package_information();
    return context;
}

}  // namespace kestro_lib
