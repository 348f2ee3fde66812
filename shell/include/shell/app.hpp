#pragma once
// The application: builder, handle, typed shared state, run loop.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <stdexcept>
#include <typeindex>
#include <vector>

#include "shell/config.hpp"
#include "shell/result.hpp"

namespace shell {

class Backend;
struct CommandRequest;

namespace detail {
struct AppCore;
}

// A shared reference to the running application; copying it is `clone_app_handle`.
class ShellApp {
public:
    ShellApp() = default;
    explicit ShellApp(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
    detail::AppCore& core() const { return *core_; }
    const std::shared_ptr<detail::AppCore>& core_ptr() const { return core_; }
    explicit operator bool() const { return core_ != nullptr; }

private:
    std::shared_ptr<detail::AppCore> core_;
};

inline ShellApp clone_app_handle(const ShellApp& app) { return app; }

// A service added to the application (opener, deep links, dialogs, ...).
class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string name() const = 0;
    // Called once when the application is built (build-time plugins, in order) or when the plugin
    // is added to the running application.
    virtual Status initialize(const ShellApp& app) {
        (void)app;
        return {};
    }
    // A command of this plugin's command set ("plugin:<name>|<command>"); false when unknown.
    virtual bool handle_command(CommandRequest& request) {
        (void)request;
        return false;
    }
};

struct ShellRunEvent {
    enum class Kind { Ready, Reopen, ExitRequested, Exit, Other };
    Kind kind = Kind::Other;
    bool has_visible_windows = false;  // Reopen
    int exit_code = 0;                 // Exit
};

using CommandHandler = std::function<bool(CommandRequest request)>;
using SetupHook = std::function<Status(const ShellApp& app)>;
using RunEventCallback = std::function<void(const ShellApp& app, const ShellRunEvent& event)>;

struct AppBuilder {
    std::unique_ptr<Backend> backend;
    std::vector<std::shared_ptr<Plugin>> plugins;
    CommandHandler command_handler;
    SetupHook setup_hook;
};

// A builder on the real desktop backend.
AppBuilder new_app_builder();
// A builder on a given backend (tests).
AppBuilder new_app_builder(std::unique_ptr<Backend> backend);

void register_plugin(AppBuilder& builder, std::shared_ptr<Plugin> plugin);
Status register_plugin(const ShellApp& app, std::shared_ptr<Plugin> plugin);
void set_command_handler(AppBuilder& builder, CommandHandler handler);
void set_setup_hook(AppBuilder& builder, SetupHook hook);

Result<ShellApp> build_app(AppBuilder builder, ApplicationContext context);
// Runs the event loop on the calling thread and exits the process with the loop's exit code.
[[noreturn]] void run_app(ShellApp app, RunEventCallback callback);
// Runs the loop and returns its exit code (tests).
int run_app_returning(ShellApp app, RunEventCallback callback);
// Ends the event loop with an exit code.
void exit_app(const ShellApp& app, int code);

const ApplicationContext& app_context(const ShellApp& app);
const ApplicationConfiguration& app_config(const ShellApp& app);
const PackageInformation& package_info(const ShellApp& app);
Result<nlohmann::json> read_plugin_config(const ShellApp& app, std::string_view plugin);

// The plugin registered under a name, if any.
std::shared_ptr<Plugin> find_plugin(const ShellApp& app, std::string_view name);
template <class P>
std::shared_ptr<P> get_plugin(const ShellApp& app, std::string_view name) {
    return std::dynamic_pointer_cast<P>(find_plugin(app, name));
}

// Main-thread work. From the main thread it runs at once; otherwise it is posted to the loop.
void run_on_main_thread(const ShellApp& app, std::function<void()> fn);
bool is_main_thread(const ShellApp& app);

// Runs `fn` on the main thread and waits for its result (at once when already there). Fails when
// the event loop has ended.
template <class T>
Result<T> run_on_main_thread_and_wait(const ShellApp& app, std::function<Result<T>()> fn);

// ---- typed shared state ----

namespace detail {
std::shared_ptr<void> find_state(const ShellApp& app, std::type_index type);
bool insert_state(const ShellApp& app, std::type_index type, std::shared_ptr<void> value);
[[noreturn]] void missing_state(std::type_index type);
std::string demangle(const char* name);
}  // namespace detail

// Registers one value per type; false (and the value dropped) when the type is registered already.
template <class T>
bool manage_state(const ShellApp& app, T value) {
    return detail::insert_state(app, std::type_index(typeid(T)),
                                std::make_shared<T>(std::move(value)));
}

// Strict lookup: a missing value is a programming error that ends the caller (StateMissing).
template <class T>
T& get_state(const ShellApp& app) {
    auto p = detail::find_state(app, std::type_index(typeid(T)));
    if (!p) detail::missing_state(std::type_index(typeid(T)));
    return *static_cast<T*>(p.get());
}

// Optional lookup.
template <class T>
T* try_get_state(const ShellApp& app) {
    auto p = detail::find_state(app, std::type_index(typeid(T)));
    return static_cast<T*>(p.get());
}

// Thrown by the strict lookup; the task or handler that does it ends, on the main thread the
// program ends.
struct StateMissing : std::logic_error {
    using std::logic_error::logic_error;
};

}  // namespace shell

#include "shell/detail/main_thread.hpp"
