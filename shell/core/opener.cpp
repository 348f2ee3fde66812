// Hands URLs to the system's default application, and the command set "opener" through which pages
// ask for it within the opener's scope.
#include "shell/opener.hpp"

#include <filesystem>

#include "app_core.hpp"
#include "command_args.hpp"
#include "external_url.hpp"
#include "shell/acl.hpp"
#include "shell/commands.hpp"
#include "shell/path.hpp"
#include "url_scope.hpp"

namespace shell {

namespace {

void answer(const CommandRequest& request, const Status& status) {
    if (status) {
        resolve_command(request, nullptr);
    } else {
        reject_command(request, status.error().message);
    }
}

class OpenerPlugin : public Plugin {
  public:
    std::string name() const override { return "opener"; }

    // The grant is fixed before the application is built: its scope is compiled once.
    Status initialize(const ShellApp& app) override {
        if (const auto& authority = app_context(app).runtime_authority) {
            scope_ = detail::UrlScope::compile(global_scope(*authority, "opener"));
        }
        return {};
    }

    bool handle_command(CommandRequest& request) override {
        const auto command = command_name(request.command);
        if (command == "open_url") {
            open_url(request);
        } else if (command == "reveal_item_in_dir") {
            reveal(request);
        } else {
            return false;
        }
        return true;
    }

  private:
    void open_url(const CommandRequest& request) const {
        std::string url;
        std::optional<std::string> with;
        if (!detail::read_string(request, "url", url) ||
            !detail::read_optional_string(request, "with", with)) {
            return;
        }
        if (!scope_.admits(url) || !detail::fit_for_system_handler(url)) {
            reject_command(request, "Not allowed to open url " + url +
                                        (with ? " with " + *with : std::string()));
            return;
        }
        // A page naming a program to run is more than handing a link to the system.
        if (with) {
            reject_command(request, "Cannot open url " + url + " with " + *with +
                                        ": only the default application is available");
            return;
        }
        answer(request, open_url_externally(request.webview.app(), url));
    }

    static void reveal(const CommandRequest& request) {
        std::string path;
        if (!detail::read_string(request, "path", path)) return;
        std::error_code error;
        if (!path_is_absolute(path) || path.find('\0') != std::string::npos ||
            !std::filesystem::exists(path, error)) {
            reject_command(request, "path not found: " + path);
            return;
        }
        const ShellApp& app = request.webview.app();
        answer(request, run_on_main_thread_and_wait<void>(app, [core = app.core_ptr(), path] {
                   return core->backend->reveal_in_file_manager(path_normalize(path));
               }));
    }

    detail::UrlScope scope_;
};

}  // namespace

std::shared_ptr<Plugin> make_opener_plugin() {
    return std::make_shared<OpenerPlugin>();
}

Status open_url_externally(const ShellApp& app, const std::string& url) {
    if (!find_plugin(app, "opener")) return make_error("the opener plugin is not registered");
    // Links a page navigates to come this way too, past the page command's checks.
    if (!detail::fit_for_system_handler(url)) return make_error("Not allowed to open url " + url);
    return run_on_main_thread_and_wait<void>(
        app, [core = app.core_ptr(), url] { return core->backend->open_external(url); });
}

}  // namespace shell
