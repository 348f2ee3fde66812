#pragma once
// The application's shared core: everything a ShellApp handle points at.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "resources.hpp"
#include "shell/app.hpp"
#include "shell/backend.hpp"
#include "shell/events.hpp"
#include "shell/menu.hpp"
#include "shell/window.hpp"

namespace shell::detail {

// An event listener that the page of a web view registered: the page's own handler number and
// the listener id the page was given for it.
struct PageListener {
    ListenerId id = 0;
    std::string name;
    std::string target;  // a window label
    std::uint64_t handler = 0;
};

struct WindowRecord {
    std::string label;
    WindowId id = 0;
    std::atomic<bool> closed{false};

    // Handlers are replaced or cleared while other threads may read them.
    std::mutex mutex;
    PageLoadHandler on_page_load;
    DownloadHandler on_download;
    NavigationHandler on_navigation;
    WindowEventHandler on_window_event;
    // Guarded by `mutex`; emptied when a new top-level document replaces the page.
    std::vector<PageListener> page_listeners;
};

struct ListenerEntry {
    ListenerId id = 0;
    std::string name;
    std::string target;  // empty: application-wide
    std::shared_ptr<EventListener> fn;
};

// Tasks and blocking work. The pools are torn down when the loop ends, which also frees tasks that
// still wait (and the application handles they hold).
struct Runtime {
    std::mutex mutex;
    std::unique_ptr<asio::thread_pool> workers;
    std::unique_ptr<asio::thread_pool> blocking;

    Runtime();
    ~Runtime();
    void shutdown();

    // Resumes a waiting task from another thread (a dialog's answer, blocking work done). The
    // lock is held for the post, so that shutdown cannot tear the pool down in the middle of it.
    // Once the workers are gone the resumption is leaked, not destroyed: the task it holds would
    // report its end to the pool that no longer exists.
    template <class Executor, class Fn>
    void resume(const Executor& executor, Fn fn) {
        std::lock_guard lock(mutex);
        if (!workers) {
            (void)new Fn(std::move(fn));
            return;
        }
        asio::post(executor, std::move(fn));
    }
};

using OpenUrlsHandler = std::function<void(const std::vector<std::string>& urls)>;

struct AppCore {
    std::unique_ptr<Backend> backend;
    ApplicationContext context;

    std::mutex state_mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states;

    std::mutex plugins_mutex;
    std::vector<std::shared_ptr<Plugin>> plugins;

    std::mutex handlers_mutex;
    CommandHandler command_handler;
    SetupHook setup_hook;  // consumed by the first ready event
    std::vector<std::shared_ptr<MenuEventHandler>> menu_handlers;
    std::vector<std::shared_ptr<OpenUrlsHandler>> open_urls_handlers;

    std::mutex windows_mutex;
    std::map<std::string, std::shared_ptr<WindowRecord>, std::less<>> windows;

    std::mutex events_mutex;
    std::vector<ListenerEntry> listeners;
    ListenerId next_listener_id = 1;

    std::atomic<bool> loop_ended{false};

    // Native objects the pages hold by number, by window.
    ResourceTable resources;

    Runtime runtime;

    // Drops every program closure the core holds, so that handles captured in them are released.
    void release_handlers();
};

// Runs a callback that the backend calls on the main thread. An exception escaping it is a
// programming error that ends the program.
void run_guarded(const std::function<void()>& fn);

template <class F>
auto guarded(F fn) {
    return [fn = std::move(fn)](auto&&... args) {
        using R = decltype(fn(std::forward<decltype(args)>(args)...));
        if constexpr (std::is_void_v<R>) {
            run_guarded([&] { fn(std::forward<decltype(args)>(args)...); });
        } else {
            R result{};
            run_guarded([&] { result = fn(std::forward<decltype(args)>(args)...); });
            return result;
        }
    };
}

void add_open_urls_handler(AppCore& core, OpenUrlsHandler handler);

// Hands one menu event (application menu or tray menu) to every menu-event handler, in order.
void dispatch_menu_event(const ShellApp& app, const std::string& id);

// The event-name rule as a status with the text that pages and callers get.
Status check_event_name(std::string_view name);

// Page listeners of a web view (events.cpp). Adding one checks the name and takes the next
// listener id; removing an unknown one does nothing.
Result<ListenerId> add_page_listener(const ShellWindow& webview, std::string_view name,
                                     std::string target, std::uint64_t handler);
void remove_page_listener(const ShellWindow& webview, std::string_view name, ListenerId id);
void clear_page_listeners(WindowRecord& record);

// The command set "event", which every application has (event_commands.cpp).
std::shared_ptr<Plugin> make_event_plugin();
// The other core command sets every application has, in their own files.
std::shared_ptr<Plugin> make_path_plugin();
std::shared_ptr<Plugin> make_resources_plugin();
std::shared_ptr<Plugin> make_window_plugin();

// The handle of a core that callbacks hold weakly; empty when the application is gone.
inline ShellApp lock_app(const std::weak_ptr<AppCore>& weak) {
    return ShellApp(weak.lock());
}

}  // namespace shell::detail
