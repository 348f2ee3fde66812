#include "shell/app.hpp"

#include <exception>
#include <set>

#include "app_core.hpp"
#include "installer.hpp"
#include "shell/backend.hpp"
#include "shell/menu.hpp"
#include "shell/os.hpp"

namespace shell {

namespace detail {

void run_guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        print_error_line(e.what());
        exit_process(101);
    } catch (...) {
        print_error_line("a main-thread handler failed with an unknown exception");
        exit_process(101);
    }
}

void AppCore::release_handlers() {
    {
        std::lock_guard lock(handlers_mutex);
        command_handler = nullptr;
        setup_hook = nullptr;
        menu_handlers.clear();
        open_urls_handlers.clear();
    }
    {
        std::lock_guard lock(events_mutex);
        listeners.clear();
    }
    std::vector<std::shared_ptr<WindowRecord>> records;
    {
        std::lock_guard lock(windows_mutex);
        for (auto& [label, record] : windows) records.push_back(record);
    }
    for (auto& record : records) {
        std::lock_guard lock(record->mutex);
        record->on_page_load = nullptr;
        record->on_download = nullptr;
        record->on_navigation = nullptr;
        record->on_window_event = nullptr;
    }
}

void add_open_urls_handler(AppCore& core, OpenUrlsHandler handler) {
    std::lock_guard lock(core.handlers_mutex);
    core.open_urls_handlers.push_back(std::make_shared<OpenUrlsHandler>(std::move(handler)));
}

bool post_to_main(const ShellApp& app, std::function<void()> fn) {
    auto& core = app.core();
    if (core.loop_ended.load()) return false;
    return core.backend->post([fn = std::move(fn)] { run_guarded(fn); });
}

}  // namespace detail

AppBuilder new_app_builder(std::unique_ptr<Backend> backend) {
    AppBuilder builder;
    builder.backend = std::move(backend);
    return builder;
}

void register_plugin(AppBuilder& builder, std::shared_ptr<Plugin> plugin) {
    builder.plugins.push_back(std::move(plugin));
}

void set_command_handler(AppBuilder& builder, CommandHandler handler) {
    builder.command_handler = std::move(handler);
}

void set_setup_hook(AppBuilder& builder, SetupHook hook) {
    builder.setup_hook = std::move(hook);
}

Result<ShellApp> build_app(AppBuilder builder, ApplicationContext context) {
    if (!builder.backend) return make_error("the application has no backend");
    auto core = std::make_shared<detail::AppCore>();
    core->backend = std::move(builder.backend);
    core->context = std::move(context);
    core->command_handler = std::move(builder.command_handler);
    core->setup_hook = std::move(builder.setup_hook);
    ShellApp app(core);

    if (auto prepared = core->backend->prepare(core->context); !prepared) return prepared.error();

    // The default menu stands until the program installs its own.
    auto menu = build_default_menu(app);
    if (!menu) return menu.error();
    if (auto set = core->backend->set_app_menu(*menu, core->context.package); !set) {
        return make_error("failed to install the default menu: " + set.error().message);
    }

    // The core command sets are the shell's own; every application has them, first.
    builder.plugins.insert(builder.plugins.begin(),
                           {detail::make_event_plugin(), detail::make_path_plugin(),
                            detail::make_resources_plugin(), detail::make_window_plugin()});
    std::set<std::string> names;
    for (auto& plugin : builder.plugins) {
        if (!plugin) return make_error("a registered plugin is empty");
        if (!names.insert(plugin->name()).second) {
            return make_error("plugin " + plugin->name() + " is registered twice");
        }
    }
    for (auto& plugin : builder.plugins) {
        {
            std::lock_guard lock(core->plugins_mutex);
            core->plugins.push_back(plugin);
        }
        if (auto init = plugin->initialize(app); !init) {
            return make_error("failed to initialize plugin " + plugin->name() + ": " +
                              init.error().message);
        }
    }
    return app;
}

Status register_plugin(const ShellApp& app, std::shared_ptr<Plugin> plugin) {
    if (!plugin) return make_error("the plugin is empty");
    auto& core = app.core();
    const std::string name = plugin->name();
    {
        std::lock_guard lock(core.plugins_mutex);
        for (auto& p : core.plugins) {
            if (p->name() == name) return make_error("plugin " + name + " is already registered");
        }
        core.plugins.push_back(plugin);
    }
    if (auto init = plugin->initialize(app); !init) {
        std::lock_guard lock(core.plugins_mutex);
        std::erase(core.plugins, plugin);
        return make_error("failed to initialize plugin " + name + ": " + init.error().message);
    }
    return {};
}

std::shared_ptr<Plugin> find_plugin(const ShellApp& app, std::string_view name) {
    auto& core = app.core();
    std::lock_guard lock(core.plugins_mutex);
    for (auto& p : core.plugins) {
        if (p->name() == name) return p;
    }
    return nullptr;
}

namespace {

void deliver_run_event(const ShellApp& app, const RunEventCallback& callback,
                       const ShellRunEvent& event) {
    if (callback) callback(app, event);
}

bool any_window_visible(detail::AppCore& core) {
    std::vector<std::shared_ptr<detail::WindowRecord>> records;
    {
        std::lock_guard lock(core.windows_mutex);
        for (auto& [label, record] : core.windows) records.push_back(record);
    }
    for (auto& record : records) {
        if (record->closed) continue;
        auto visible = core.backend->is_visible(record->id);
        if (visible && *visible) return true;
    }
    return false;
}

BackendAppCallbacks make_app_callbacks(const ShellApp& app, RunEventCallback callback) {
    std::weak_ptr<detail::AppCore> weak = app.core_ptr();
    auto shared_callback = std::make_shared<RunEventCallback>(std::move(callback));
    BackendAppCallbacks callbacks;

    callbacks.ready = detail::guarded([weak, shared_callback] {
        auto app = detail::lock_app(weak);
        if (!app) return;
        SetupHook hook;
        {
            std::lock_guard lock(app.core().handlers_mutex);
            hook = std::move(app.core().setup_hook);
            app.core().setup_hook = nullptr;
        }
        if (hook) {
            if (auto status = hook(app); !status) {
                print_error_line("Failed to setup app: " + status.error().message);
                exit_process(101);
            }
        }
        deliver_run_event(app, *shared_callback, ShellRunEvent{ShellRunEvent::Kind::Ready});
    });

    callbacks.reopen = detail::guarded([weak, shared_callback] {
        auto app = detail::lock_app(weak);
        if (!app) return;
        ShellRunEvent event{ShellRunEvent::Kind::Reopen};
        event.has_visible_windows = any_window_visible(app.core());
        deliver_run_event(app, *shared_callback, event);
    });

    callbacks.open_urls = detail::guarded([weak](const std::vector<std::string>& urls) {
        auto app = detail::lock_app(weak);
        if (!app) return;
        std::vector<std::shared_ptr<detail::OpenUrlsHandler>> handlers;
        {
            std::lock_guard lock(app.core().handlers_mutex);
            handlers = app.core().open_urls_handlers;
        }
        for (auto& h : handlers) (*h)(urls);
    });

    callbacks.menu_event = detail::guarded([weak](const std::string& id) {
        auto app = detail::lock_app(weak);
        if (app) detail::dispatch_menu_event(app, id);
    });

    callbacks.exit = detail::guarded([weak, shared_callback](int code) {
        auto app = detail::lock_app(weak);
        if (!app) return;
        ShellRunEvent event{ShellRunEvent::Kind::Exit};
        event.exit_code = code;
        deliver_run_event(app, *shared_callback, event);
    });
    return callbacks;
}

}  // namespace

int run_app_returning(ShellApp app, RunEventCallback callback) {
    auto& core = app.core();
    const int code = core.backend->run(make_app_callbacks(app, std::move(callback)));
    core.loop_ended = true;
    // Nothing runs on the main thread any more: stop the workers and release what they and the
    // program's handlers still hold.
    core.runtime.shutdown();
    core.release_handlers();
    detail::drop_unfinished_package_files();
    return code;
}

void run_app(ShellApp app, RunEventCallback callback) {
    auto& core = app.core();
    const int code = core.backend->run(make_app_callbacks(app, std::move(callback)));
    core.loop_ended = true;
    // The process ends without waiting for its downloads; a named package file would stay.
    detail::drop_unfinished_package_files();
    exit_process(code);
}

void exit_app(const ShellApp& app, int code) {
    app.core().backend->quit(code);
}

const ApplicationContext& app_context(const ShellApp& app) {
    return app.core().context;
}
const ApplicationConfiguration& app_config(const ShellApp& app) {
    return app.core().context.config;
}
const PackageInformation& package_info(const ShellApp& app) {
    return app.core().context.package;
}

Result<nlohmann::json> read_plugin_config(const ShellApp& app, std::string_view plugin) {
    return read_plugin_config(app.core().context.config, plugin);
}

void run_on_main_thread(const ShellApp& app, std::function<void()> fn) {
    if (is_main_thread(app)) {
        fn();
        return;
    }
    (void)detail::post_to_main(app, std::move(fn));
}

bool is_main_thread(const ShellApp& app) {
    return app.core().backend->is_main_thread();
}

}  // namespace shell
