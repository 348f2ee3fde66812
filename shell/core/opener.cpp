// Hands URLs to the system's default application.
#include "shell/opener.hpp"

#include "app_core.hpp"

namespace shell {

namespace {
class OpenerPlugin : public Plugin {
  public:
    std::string name() const override { return "opener"; }
};
}  // namespace

std::shared_ptr<Plugin> make_opener_plugin() {
    return std::make_shared<OpenerPlugin>();
}

Status open_url_externally(const ShellApp& app, const std::string& url) {
    if (!find_plugin(app, "opener")) return make_error("the opener plugin is not registered");
    return run_on_main_thread_and_wait<void>(
        app, [core = app.core_ptr(), url] { return core->backend->open_external(url); });
}

}  // namespace shell
