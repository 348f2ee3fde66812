// Windows with one web view each: the registry by label, the handlers and every window operation.
#include "shell/window.hpp"

#include <stdexcept>

#include "app_core.hpp"
#include "shell/detail/bridge.hpp"

namespace shell {

// The label is written once in build_webview_window, before the record is registered or handed to
// callbacks, and nothing in this file reassigns it, so it is read here without the record's mutex.
const std::string& ShellWindow::label() const {
    return record_->label;
}

namespace {

using detail::AppCore;
using detail::WindowRecord;

// Copies the member under the record's mutex and returns the copy, so callers run the handler
// after the lock is released; a handler can then call set_window_event_handler, which takes the
// same mutex, and the Destroyed path can clear the fields while a copied handler is still running.
template <class T>
T handler_copy(WindowRecord& record, T WindowRecord::*member) {
    std::lock_guard lock(record.mutex);
    return record.*member;
}

// Every window operation runs on the main thread; from elsewhere it waits for the loop's answer.
template <class T>
Result<T> window_op(const ShellWindow& w, std::function<Result<T>(Backend&, WindowId)> op) {
    // The task holds raw pointers to the record and the core rather than the window itself,
    // because run_on_main_thread_and_wait<T> waits for the task's answer while the caller still
    // holds w.
    auto record = &w.record();
    auto* core = &w.app().core();
    return run_on_main_thread_and_wait<T>(
        w.app(), [record, core, op = std::move(op)]() -> Result<T> {
            // The closed flag is checked inside the queued task, on the main thread. A window that
            // closed after the call was made but before the task ran gets an error and does not
            // reach the backend with an id it no longer knows.
            if (record->closed) return make_error("window '" + record->label + "' is closed");
            return op(*core->backend, record->id);
        });
}

// Sets closed before taking windows_mutex. The map entry is erased only when it still holds this
// very record, so a window registered later under the same label is never removed by an older
// record's cleanup.
void forget_window(AppCore& core, const std::shared_ptr<WindowRecord>& record) {
    record->closed = true;
    std::lock_guard lock(core.windows_mutex);
    auto it = core.windows.find(record->label);
    if (it != core.windows.end() && it->second == record) core.windows.erase(it);
}

// Every callback holds the record by shared_ptr but holds the app only through weak. Those that
// need a ShellWindow skip their handler once lock_app fails. Navigation and new_window need no app
// and keep working.
BackendWindowCallbacks make_window_callbacks(const std::weak_ptr<AppCore>& weak,
                                             const std::shared_ptr<WindowRecord>& record) {
    BackendWindowCallbacks cb;
    cb.page_load =
        detail::guarded([weak, record](PageLoadEvent::Kind kind, const std::string& url) {
            auto app = detail::lock_app(weak);
            auto handler = handler_copy(*record, &WindowRecord::on_page_load);
            if (app && handler) handler(ShellWindow(app, record), url, kind);
        });
    cb.navigation = detail::guarded([record](const std::string& url, bool user_gesture) {
        // A target that does not parse is never loaded.
        auto parsed = kurl::parse_url(url);
        if (!parsed) return false;
        auto handler = handler_copy(*record, &WindowRecord::on_navigation);
        return handler ? handler(NavigationRequest{std::move(*parsed), user_gesture}) : true;
    });
    cb.new_window = detail::guarded([record](const std::string& url, bool user_gesture) {
        // No second web view is ever made; the navigation handler still sees the target, so that
        // links leaving the application can be handed to the system.
        auto parsed = kurl::parse_url(url);
        if (!parsed) return;
        auto handler = handler_copy(*record, &WindowRecord::on_navigation);
        // The handler's yes or no is discarded, because no new view is opened either way.
        if (handler) (void)handler(NavigationRequest{std::move(*parsed), user_gesture});
    });
    cb.download = detail::guarded([weak, record](DownloadEvent& event) {
        auto app = detail::lock_app(weak);
        auto handler = handler_copy(*record, &WindowRecord::on_download);
        // With the app gone or no handler set, the download goes ahead to the destination the
        // backend proposed.
        if (!app || !handler) return true;
        return handler(ShellWindow(app, record), event);
    });
    cb.window_event = detail::guarded([weak, record](ShellWindowEvent& event) {
        auto app = detail::lock_app(weak);
        // On Destroyed, the window is unregistered and its label's resources are dropped before
        // the user's handler runs, so get_window_by_label no longer finds it from inside that
        // handler.
        if (event.kind == ShellWindowEvent::Kind::Destroyed && app) {
            forget_window(app.core(), record);
            app.core().resources.drop_owner(record->label);
        }
        auto handler = handler_copy(*record, &WindowRecord::on_window_event);
        if (handler) handler(event);
        // The handlers and listeners are cleared even when the app is already gone. This releases
        // whatever they captured while the backend may still hold these callbacks and, through
        // them, the record.
        if (event.kind == ShellWindowEvent::Kind::Destroyed) {
            std::lock_guard lock(record->mutex);
            record->on_page_load = nullptr;
            record->on_download = nullptr;
            record->on_navigation = nullptr;
            record->on_window_event = nullptr;
            record->page_listeners.clear();
        }
    });
    // Each committed page starts with no page listeners and no resources owned under this label,
    // so nothing registered by the previous page carries over.
    cb.page_committed = detail::guarded([weak, record] {
        detail::clear_page_listeners(*record);
        if (auto app = detail::lock_app(weak)) app.core().resources.drop_owner(record->label);
    });
    cb.page_message = detail::guarded([weak, record](PageMessage message) {
        auto app = detail::lock_app(weak);
        // Messages arriving after the app is gone, or after the window is marked closed, are
        // dropped without an answer.
        if (!app || record->closed) return;
        detail::handle_page_message(ShellWindow(app, record), std::move(message));
    });
    return cb;
}

}  // namespace

// The whole build runs as one main-thread task. on_window_event is not taken from the builder and
// starts empty; set_window_event_handler installs it later.
Result<ShellWindow> build_webview_window(const ShellApp& app, ShellWindowBuilder builder) {
    return run_on_main_thread_and_wait<ShellWindow>(
        app, [app, builder = std::move(builder)]() -> Result<ShellWindow> {
            auto& core = app.core();
            const auto& label = builder.options.label;
            if (label.empty()) return make_error("a window needs a label");
            auto record = std::make_shared<WindowRecord>();
            record->label = label;
            record->on_page_load = builder.on_page_load;
            record->on_download = builder.on_download;
            record->on_navigation = builder.on_navigation;
            {
                std::lock_guard lock(core.windows_mutex);
                // The duplicate check and the emplace share one lock, so two builders racing with
                // the same label cannot both register it.
                if (core.windows.contains(label)) {
                    return make_error("a window with the label '" + label + "' already exists");
                }
                // Registered before the backend builds it: the first callbacks may come at once.
                core.windows.emplace(label, record);
            }
            auto id = core.backend->create_window(builder.options, core.context.page_scripts,
                                                  make_window_callbacks(app.core_ptr(), record));
            // Backend failure undoes the registration through forget_window, which also marks the
            // record closed, and the backend's error is passed back unchanged.
            if (!id) {
                forget_window(core, record);
                return id.error();
            }
            record->id = *id;
            return ShellWindow(app, record);
        });
}

// Between forget_window setting closed and erasing the entry, this can still return the record;
// window operations on it then fail with "is closed".
std::optional<ShellWindow> get_window_by_label(const ShellApp& app, std::string_view label) {
    auto& core = app.core();
    std::lock_guard lock(core.windows_mutex);
    auto it = core.windows.find(label);
    if (it == core.windows.end()) return std::nullopt;
    return ShellWindow(app, it->second);
}

// A snapshot taken under the lock; windows built or destroyed afterwards are not reflected in the
// returned vector.
std::vector<ShellWindow> list_windows(const ShellApp& app) {
    auto& core = app.core();
    std::lock_guard lock(core.windows_mutex);
    std::vector<ShellWindow> out;
    for (auto& [label, record] : core.windows) out.emplace_back(app, record);
    return out;
}

Status set_window_visible(const ShellWindow& w, bool visible) {
    return window_op<void>(
        w, [visible](Backend& b, WindowId id) { return b.set_visible(id, visible); });
}

Status set_window_focus(const ShellWindow& w) {
    return window_op<void>(w, [](Backend& b, WindowId id) { return b.focus(id); });
}

Status set_always_on_top(const ShellWindow& w, bool on_top) {
    return window_op<void>(
        w, [on_top](Backend& b, WindowId id) { return b.set_always_on_top(id, on_top); });
}

Status center_window(const ShellWindow& w) {
    return window_op<void>(w, [](Backend& b, WindowId id) { return b.center(id); });
}

Status set_window_position(const ShellWindow& w, PhysicalPosition position) {
    return window_op<void>(
        w, [position](Backend& b, WindowId id) { return b.set_position(id, position); });
}

// Only asks the backend to close the window. The record is unregistered later, when the backend
// reports Destroyed to the window_event callback.
Status close_window(const ShellWindow& w) {
    return window_op<void>(w, [](Backend& b, WindowId id) { return b.close(id); });
}

Result<bool> is_window_visible(const ShellWindow& w) {
    return window_op<bool>(w, [](Backend& b, WindowId id) { return b.is_visible(id); });
}

Result<PhysicalSize> get_window_outer_size(const ShellWindow& w) {
    return window_op<PhysicalSize>(w, [](Backend& b, WindowId id) { return b.outer_size(id); });
}

// The URL is serialized on the calling thread and captured as a string.
Status navigate_webview(const ShellWindow& w, const kurl::Url& url) {
    return window_op<void>(
        w, [href = url.href()](Backend& b, WindowId id) { return b.navigate(id, href); });
}

// Unlike the other operations, this runs on the calling thread and only takes the record's mutex.
// A record already marked closed refuses the new handler.
Status set_window_event_handler(const ShellWindow& w, WindowEventHandler handler) {
    auto& record = w.record();
    std::lock_guard lock(record.mutex);
    if (record.closed) return make_error("window '" + record.label + "' is closed");
    record.on_window_event = std::move(handler);
    return {};
}

// Throws std::logic_error unless the event is a close request that carries a flag. The function
// only sets that flag; it does not close or keep anything itself.
void prevent_window_close(const ShellWindowEvent& event) {
    if (event.kind != ShellWindowEvent::Kind::CloseRequested || event.close_prevented == nullptr) {
        throw std::logic_error("prevent_window_close called outside a close-request event");
    }
    *event.close_prevented = true;
}

// Needs no window: the query runs as a main-thread task against the backend directly.
Result<PhysicalPositionF> get_cursor_position(const ShellApp& app) {
    return run_on_main_thread_and_wait<PhysicalPositionF>(
        app, [core = &app.core()] { return core->backend->cursor_position(); });
}

Result<std::vector<Monitor>> list_monitors(const ShellApp& app) {
    return run_on_main_thread_and_wait<std::vector<Monitor>>(
        app, [core = &app.core()] { return core->backend->monitors(); });
}

}  // namespace shell
