/*
 * Starts the program. It resolves the workspace URL, registers the plugins, the command handler
 * and the setup hook, then builds the application context on a separate thread. After that it
 * builds and runs the application. Every start-up failure prints a message and exits with code
 * 101.
 */
#include "lib/run.hpp"

#include <cstddef>
#include <utility>

#include "context/context.hpp"
#include "lib/page_commands.hpp"
#include "lib/setup.hpp"
#include "lib/workspace_config.hpp"
#include "shell/backend.hpp"
#include "shell/deep_link.hpp"
#include "shell/opener.hpp"
#include "shell/os.hpp"
#include "shell/services.hpp"

namespace kestro_lib {

namespace {
constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr const char* kContextThreadName = "kestro-context-builder";

[[noreturn]] void fatal(const std::string& message) {
    shell::print_error_line(message);
    shell::exit_process(101);
}
}  // namespace

void run() {
    // Taken first so the page-load log measures from the start of run.
    const shell::Instant startup_instant = shell::now_instant();
    // Exits the process on a bad configuration before any application is built.
    std::string workspace_url = resolve_workspace_url();

    shell::AppBuilder builder = shell::new_app_builder();
    shell::register_plugin(builder, shell::make_opener_plugin());
    shell::register_plugin(builder, shell::make_deep_link_plugin());
    shell::register_plugin(builder, shell::make_dialog_plugin());
    shell::register_plugin(builder, shell::make_process_plugin());
    shell::register_plugin(builder, shell::make_fs_plugin());
    shell::set_command_handler(builder, handle_invoke);
    // The hook is mutable so the captured URL and instant can be moved into setup_application.
    shell::set_setup_hook(builder,
                          [capture = SetupCapture{std::move(workspace_url), startup_instant}](
                              const shell::ShellApp& app) mutable {
                              return setup_application(std::move(capture), app);
                          });

    // The context is built on a thread with an 8 MiB stack and joined at once, so run waits for it
    // before building the application.
    auto thread = shell::spawn_thread<shell::ApplicationContext>(
        kContextThreadName, kContextThreadStack, [] { return build_context(AssetTable{}); });
    if (!thread) fatal("unable to create thread with 8MiB stack: " + thread.error().message);
    auto context = shell::join_thread(thread.value());
    // The join gives no context when building it failed.
    if (!context)
        fatal("Kestro desktop: the generated application context failed during its creation");

    auto app = shell::build_app(std::move(builder), std::move(*context));
    if (!app) fatal("error while building the Kestro desktop application: " + app.error().message);

    shell::run_app(std::move(app.value()), on_run_event);
}

}  // namespace kestro_lib
