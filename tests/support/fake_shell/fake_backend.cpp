#include "fake_shell/fake_backend.hpp"

#include <algorithm>

namespace shell::fake {

namespace {
// A 1920x1080 monitor at the origin with scale 1, so centring works without any set-up.
Monitor default_monitor() {
    Monitor m;
    m.name = "fake-0";
    m.position = {0, 0};
    m.size = {1920, 1080};
    m.scale_factor = 1.0;
    return m;
}

// Matches a query name followed by the end of the line or a space. "cursor" and "is_visible main"
// match, while "cursorx" does not.
bool is_query(const std::string& line) {
    for (std::string_view q : {"is_visible", "outer_size", "cursor", "monitors"}) {
        if (line.starts_with(q) && (line.size() == q.size() || line[q.size()] == ' ')) return true;
    }
    return false;
}
}  // namespace

// main_thread_ starts as the constructing thread; run() replaces it with the loop thread.
FakeBackend::FakeBackend()
    : main_thread_(std::this_thread::get_id()), monitors_{default_monitor()} {}

// ---- loop ----

Status FakeBackend::prepare(const ApplicationContext& context) {
    (void)context;
    return {};
}

int FakeBackend::run(BackendAppCallbacks callbacks) {
    {
        // The thread and callbacks are recorded before ready runs, so ready and every later
        // closure count as main-thread calls.
        std::lock_guard lock(mutex_);
        main_thread_ = std::this_thread::get_id();
        running_ = true;
        app_callbacks_ = callbacks;
    }
    if (callbacks.ready) callbacks.ready();
    while (true) {
        std::function<void()> item;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return quit_requested_ || !queue_.empty(); });
            // A quit request wins even with closures still queued. Those closures are dropped
            // below and never run.
            if (quit_requested_) break;
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        item();
    }
    std::deque<std::function<void()>> dropped;
    int code = 0;
    {
        std::lock_guard lock(mutex_);
        // From here on post() fails, so nothing can be queued after the drain.
        ended_ = true;
        dropped.swap(queue_);
        code = exit_code_;
    }
    dropped.clear();  // outside the lock: closures may hold handles
    // Receives the code from the first quit() call.
    if (callbacks.exit) callbacks.exit(code);
    {
        std::lock_guard lock(mutex_);
        // With running_ false, on_loop runs directly again. The cleared callbacks make later
        // simulations do nothing.
        running_ = false;
        app_callbacks_ = {};
        for (auto& [id, entry] : windows_) entry.callbacks = {};
        tray_pointer_ = nullptr;
        tray_menu_item_ = nullptr;
        grabs_.clear();
    }
    return code;
}

void FakeBackend::quit(int exit_code) {
    std::lock_guard lock(mutex_);
    // Only the first exit code is kept: quit(3) then quit(7) makes run() return 3.
    if (!quit_requested_) exit_code_ = exit_code;
    quit_requested_ = true;
    wake_.notify_all();
}

bool FakeBackend::is_main_thread() const {
    std::lock_guard lock(mutex_);
    return std::this_thread::get_id() == main_thread_;
}

// Before run() starts, closures queue up and run once the loop does. After the loop ends, post
// returns false and the closure is discarded.
bool FakeBackend::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    queue_.push_back(std::move(fn));
    wake_.notify_all();
    return true;
}

std::vector<std::string> FakeBackend::launch_links() {
    std::lock_guard lock(mutex_);
    return launch_links_;
}

// ---- helpers ----

Status FakeBackend::check(std::string_view op, std::string_view label) const {
    // Checks an exact label first, then "*" for the operation. fail("show", "*", msg) makes every
    // show fail. Operations without a window use the label "".
    for (const auto& key : {std::pair{std::string(op), std::string(label)},
                            std::pair{std::string(op), std::string("*")}}) {
        auto it = failures_.find(key);
        if (it != failures_.end()) return make_error(it->second);
    }
    return {};
}

FakeBackend::Entry* FakeBackend::find(WindowId id) {
    auto it = windows_.find(id);
    // Closed windows read as absent for id-based operations, which then report "no open window".
    return it == windows_.end() || it->second.window.closed ? nullptr : &it->second;
}

// Prefers an open window with the label. If none is open, the last closed one iterated is
// returned, so inspection still sees closed windows.
const FakeBackend::Entry* FakeBackend::find_label(std::string_view label) const {
    const Entry* last = nullptr;
    for (const auto& [id, entry] : windows_) {
        if (entry.window.options.label != label) continue;
        if (!entry.window.closed) return &entry;
        last = &entry;
    }
    return last;
}

FakeBackend::Entry* FakeBackend::find_label(std::string_view label) {
    return const_cast<Entry*>(std::as_const(*this).find_label(label));
}

// Must be called with mutex_ held, as every caller here does.
void FakeBackend::note(std::string line) {
    log_.push_back(std::move(line));
}

void FakeBackend::note_call() {
    // Counts calls made from any thread other than the loop thread; the caller holds mutex_.
    if (std::this_thread::get_id() != main_thread_) ++off_main_calls_;
}

template <class F>
auto FakeBackend::on_loop(F fn) -> decltype(fn()) {
    using R = decltype(fn());
    // Runs directly on the loop thread, or whenever the loop is not running (before run() or after
    // its teardown). Otherwise fn is posted and the caller blocks on its future. If the post fails
    // because the loop has ended, R() is returned, which is false for bool. Callers must not hold
    // mutex_.
    bool direct;
    {
        std::lock_guard lock(mutex_);
        direct = std::this_thread::get_id() == main_thread_ || !running_;
    }
    if (direct) return fn();
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
    auto future = task->get_future();
    if (!post([task] { (*task)(); })) return R();
    return future.get();
}

// Returns an empty callback set when no open window has the label.
BackendWindowCallbacks FakeBackend::callbacks_of(std::string_view label) {
    std::lock_guard lock(mutex_);
    auto* e = find_label(label);
    return e && !e->window.closed ? e->callbacks : BackendWindowCallbacks{};
}

// ---- windows ----

#define FAKE_WINDOW_OP(id)                                                     \
    std::lock_guard lock(mutex_);                                              \
    note_call();                                                               \
    Entry* e = find(id);                                                       \
    if (!e) return make_error("no open window with id " + std::to_string(id)); \
    const std::string& label = e->window.options.label;

Result<WindowId> FakeBackend::create_window(const WindowOptions& options,
                                            const std::vector<PageScript>& scripts,
                                            BackendWindowCallbacks callbacks) {
    std::lock_guard lock(mutex_);
    // The call is logged before the failure check, so failed calls still appear in the log.
    note_call();
    note("create " + options.label + " " + options.url);
    if (auto st = check("create", options.label); !st) return st.error();
    Entry entry;
    auto& w = entry.window;
    w.id = next_id_++;
    w.options = options;
    w.scripts = scripts;
    w.visible = options.visible;
    w.always_on_top = options.always_on_top;
    w.url = options.url;
    // The outer size starts equal to the inner size.
    w.outer_size = {static_cast<std::uint32_t>(options.inner_size.width),
                    static_cast<std::uint32_t>(options.inner_size.height)};
    if (options.position) w.position = *options.position;
    // Centring overrides an explicit position and uses the first monitor. An 800x600 window on the
    // default monitor lands at (560, 240); a window 2000 wide gets x = -40 through the signed
    // arithmetic.
    if (options.center && !monitors_.empty()) {
        const auto& m = monitors_.front();
        w.position = {m.position.x + (static_cast<std::int32_t>(m.size.width) -
                                      static_cast<std::int32_t>(w.outer_size.width)) /
                                         2,
                      m.position.y + (static_cast<std::int32_t>(m.size.height) -
                                      static_cast<std::int32_t>(w.outer_size.height)) /
                                         2};
    }
    entry.callbacks = std::move(callbacks);
    const auto id = w.id;
    windows_.emplace(id, std::move(entry));
    return id;
}

Status FakeBackend::set_visible(WindowId id, bool visible) {
    FAKE_WINDOW_OP(id);
    note((visible ? "show " : "hide ") + label);
    if (auto st = check(visible ? "show" : "hide", label); !st) return st;
    e->window.visible = visible;
    // A hidden window loses focus.
    if (!visible) e->window.focused = false;
    return {};
}

Status FakeBackend::focus(WindowId id) {
    FAKE_WINDOW_OP(id);
    note("focus " + label);
    if (auto st = check("focus", label); !st) return st;
    // Exactly this id becomes focused, and every other entry, closed ones included, is unfocused.
    for (auto& [other, entry] : windows_) entry.window.focused = other == id;
    return {};
}

Status FakeBackend::set_always_on_top(WindowId id, bool on_top) {
    FAKE_WINDOW_OP(id);
    note("on_top " + label + (on_top ? " true" : " false"));
    if (auto st = check("on_top", label); !st) return st;
    e->window.always_on_top = on_top;
    return {};
}

Status FakeBackend::center(WindowId id) {
    FAKE_WINDOW_OP(id);
    note("center " + label);
    if (auto st = check("center", label); !st) return st;
    if (!monitors_.empty()) {
        const auto& m = monitors_.front();
        const auto& s = e->window.outer_size;
        // Uses the current outer_size, so set_outer_size before center() changes the result.
        e->window.position = {
            m.position.x +
                (static_cast<std::int32_t>(m.size.width) - static_cast<std::int32_t>(s.width)) / 2,
            m.position.y +
                (static_cast<std::int32_t>(m.size.height) - static_cast<std::int32_t>(s.height)) /
                    2};
    }
    return {};
}

Status FakeBackend::set_position(WindowId id, PhysicalPosition position) {
    FAKE_WINDOW_OP(id);
    note("position " + label + " " + std::to_string(position.x) + " " + std::to_string(position.y));
    if (auto st = check("position", label); !st) return st;
    e->window.position = position;
    return {};
}

Status FakeBackend::close(WindowId id) {
    {
        // The scope releases mutex_ before post(), which takes the lock itself.
        FAKE_WINDOW_OP(id);
        note("close " + label);
        if (auto st = check("close", label); !st) return st;
    }
    // Like a click on the window's close button: the request comes later, through the loop.
    if (!post([this, id] { deliver_close(id); })) return make_error("the event loop has ended");
    return {};
}

Result<bool> FakeBackend::is_visible(WindowId id) {
    FAKE_WINDOW_OP(id);
    note("is_visible " + label);
    if (auto st = check("is_visible", label); !st) return st.error();
    return e->window.visible;
}

Result<PhysicalSize> FakeBackend::outer_size(WindowId id) {
    FAKE_WINDOW_OP(id);
    note("outer_size " + label);
    if (auto st = check("outer_size", label); !st) return st.error();
    return e->window.outer_size;
}

Status FakeBackend::navigate(WindowId id, const std::string& url) {
    FAKE_WINDOW_OP(id);
    note("navigate " + label + " " + url);
    if (auto st = check("navigate", label); !st) return st;
    e->window.url = url;
    return {};
}

Status FakeBackend::evaluate_script(WindowId id, const std::string& script) {
    FAKE_WINDOW_OP(id);
    // Scripts are only logged; the result is the injected failure, if any.
    note("eval " + label + " " + script);
    return check("eval", label);
}

#undef FAKE_WINDOW_OP

Result<PhysicalPositionF> FakeBackend::cursor_position() {
    std::lock_guard lock(mutex_);
    note_call();
    note("cursor");
    if (auto st = check("cursor", ""); !st) return st.error();
    // The cursor is unset by default, so tests must call set_cursor for a position.
    if (!cursor_) return make_error("the cursor position is unavailable");
    return *cursor_;
}

Result<std::vector<Monitor>> FakeBackend::monitors() {
    std::lock_guard lock(mutex_);
    note_call();
    note("monitors");
    if (auto st = check("monitors", ""); !st) return st.error();
    return monitors_;
}

Status FakeBackend::set_app_menu(const Menu& menu, const PackageInformation& package) {
    (void)package;
    std::lock_guard lock(mutex_);
    note_call();
    note("set_app_menu");
    if (auto st = check("set_app_menu", ""); !st) return st;
    menu_ = menu;
    return {};
}

Status FakeBackend::open_external(const std::string& url) {
    std::lock_guard lock(mutex_);
    note_call();
    note("open_external " + url);
    if (auto st = check("open_external", ""); !st) return st;
    opened_.push_back(url);
    return {};
}

// Always returns 1, and a second tray replaces the earlier handlers.
Result<std::uint64_t> FakeBackend::create_tray(
    const RgbaImage& icon, bool is_template, const std::optional<Menu>& menu,
    bool menu_on_left_click, std::function<void(const TrayPointerEvent&)> pointer,
    std::function<void(const std::string& id)> menu_item) {
    (void)icon;
    (void)is_template;
    (void)menu;
    (void)menu_on_left_click;
    std::lock_guard lock(mutex_);
    note_call();
    note("tray");
    if (auto st = check("tray", ""); !st) return st.error();
    tray_pointer_ = std::move(pointer);
    tray_menu_item_ = std::move(menu_item);
    return std::uint64_t{1};
}

Status FakeBackend::grab_shortcut(const Shortcut& shortcut,
                                  std::function<void(ShortcutPhase phase)> on_event) {
    std::lock_guard lock(mutex_);
    note_call();
    note("grab_shortcut " + shortcut.code + " " + std::to_string(shortcut.modifiers));
    if (auto st = check("grab_shortcut", ""); !st) return st;
    // Grabs accumulate, duplicates included; shortcut() delivers to the last matching one.
    grabs_.emplace_back(shortcut, std::move(on_event));
    return {};
}

void FakeBackend::show_dialog(const std::string& title, const std::string& text, MessageKind kind,
                              MessageButtons buttons, std::function<void(bool ok)> done) {
    (void)text;
    (void)kind;
    (void)buttons;
    bool answer = true;
    {
        std::lock_guard lock(mutex_);
        note_call();
        note("dialog " + title);
        // A held dialog is only recorded; its done runs when a test answers or drops it.
        if (hold_dialogs_) {
            open_dialogs_.emplace_back("dialog " + title, std::move(done));
            return;
        }
        // Queued answers are used oldest first; once they run out, dialogs answer true.
        if (!dialog_answers_.empty()) {
            answer = dialog_answers_.front();
            dialog_answers_.pop_front();
        }
    }
    // Called after the lock is released, so done may call back into the backend.
    done(answer);
}

// Neither logged nor subject to injected failures.
Result<bool> FakeBackend::is_maximized(WindowId id) {
    std::lock_guard lock(mutex_);
    note_call();
    Entry* e = find(id);
    if (!e) return make_error("no open window with id " + std::to_string(id));
    const std::string& label = e->window.options.label;
    (void)label;
    return e->window.maximized;
}

// Reports the resizable flag from the creation options.
Result<bool> FakeBackend::is_resizable(WindowId id) {
    std::lock_guard lock(mutex_);
    note_call();
    Entry* e = find(id);
    if (!e) return make_error("no open window with id " + std::to_string(id));
    const std::string& label = e->window.options.label;
    (void)label;
    return e->window.options.resizable;
}

Status FakeBackend::set_maximized(WindowId id, bool maximized) {
    std::lock_guard lock(mutex_);
    note_call();
    Entry* e = find(id);
    if (!e) return make_error("no open window with id " + std::to_string(id));
    const std::string& label = e->window.options.label;
    // The same op name serves both the log line and the failure key.
    const char* op = maximized ? "maximize" : "unmaximize";
    note(op + (" " + label));
    if (auto st = check(op, label); !st) return st;
    e->window.maximized = maximized;
    return {};
}

Status FakeBackend::minimize(WindowId id) {
    std::lock_guard lock(mutex_);
    note_call();
    Entry* e = find(id);
    if (!e) return make_error("no open window with id " + std::to_string(id));
    const std::string& label = e->window.options.label;
    note("minimize " + label);
    if (auto st = check("minimize", label); !st) return st;
    e->window.minimized = true;
    return {};
}

Status FakeBackend::start_dragging(WindowId id) {
    std::lock_guard lock(mutex_);
    note_call();
    Entry* e = find(id);
    if (!e) return make_error("no open window with id " + std::to_string(id));
    const std::string& label = e->window.options.label;
    note("drag " + label);
    return check("drag", label);
}

// No log entry. It fails unless set_directory has given this folder a path.
Result<std::string> FakeBackend::system_directory(BaseDirectory dir) {
    std::lock_guard lock(mutex_);
    note_call();
    const auto it = directories_.find(dir);
    if (it == directories_.end()) return make_error("the folder is not set");
    return it->second;
}

void FakeBackend::show_save_dialog(const SaveDialogOptions& options,
                                   std::function<void(Result<std::optional<std::string>>)> done) {
    std::optional<std::string> answer;
    {
        std::lock_guard lock(mutex_);
        note_call();
        note("save_dialog " + options.title);
        // An injected failure is delivered through done instead of a return value.
        if (auto st = check("save_dialog", ""); !st) {
            done(st.error());
            return;
        }
        if (hold_dialogs_) {
            // A held save dialog is adapted to the bool callback and always completes with no
            // path, whatever ok is given.
            open_dialogs_.emplace_back("save_dialog " + options.title,
                                       [done](bool) { done(std::optional<std::string>{}); });
            return;
        }
        // Without queued answers, the result is an empty optional.
        if (!save_answers_.empty()) {
            answer = save_answers_.front();
            save_answers_.pop_front();
        }
    }
    done(std::move(answer));
}

Status FakeBackend::reveal_in_file_manager(const std::string& path) {
    std::lock_guard lock(mutex_);
    note_call();
    note("reveal " + path);
    return check("reveal", "");
}

// ---- set-up and inspection ----

void FakeBackend::fail(std::string op, std::string label, std::string message) {
    std::lock_guard lock(mutex_);
    // Setting the same operation and label again replaces the message.
    failures_[{std::move(op), std::move(label)}] = std::move(message);
}

void FakeBackend::clear_failures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

void FakeBackend::set_cursor(std::optional<PhysicalPositionF> cursor) {
    std::lock_guard lock(mutex_);
    cursor_ = cursor;
}

void FakeBackend::set_monitors(std::vector<Monitor> monitors) {
    std::lock_guard lock(mutex_);
    monitors_ = std::move(monitors);
}

void FakeBackend::set_launch_links(std::vector<std::string> links) {
    std::lock_guard lock(mutex_);
    launch_links_ = std::move(links);
}

void FakeBackend::set_outer_size(std::string_view label, PhysicalSize size) {
    std::lock_guard lock(mutex_);
    // Also resizes a closed window when no open one has the label.
    if (auto* e = find_label(label)) e->window.outer_size = size;
}

void FakeBackend::answer_dialogs(std::vector<bool> answers) {
    std::lock_guard lock(mutex_);
    // Replaces any answers still queued.
    dialog_answers_.assign(answers.begin(), answers.end());
}

void FakeBackend::answer_save_dialogs(std::vector<std::optional<std::string>> answers) {
    std::lock_guard lock(mutex_);
    save_answers_.assign(answers.begin(), answers.end());
}

void FakeBackend::hold_dialogs(bool hold) {
    std::lock_guard lock(mutex_);
    // Affects only dialogs shown afterwards; dialogs already held stay held.
    hold_dialogs_ = hold;
}

std::vector<std::string> FakeBackend::open_dialogs() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> titles;
    // Entries read like "dialog Quit" or "save_dialog Export", oldest first.
    for (const auto& d : open_dialogs_) titles.push_back(d.first);
    return titles;
}

std::function<void(bool)> FakeBackend::take_open_dialog() {
    std::lock_guard lock(mutex_);
    // Returns an empty function when nothing is held; otherwise the oldest held dialog is removed.
    if (open_dialogs_.empty()) return {};
    auto done = std::move(open_dialogs_.front().second);
    open_dialogs_.pop_front();
    return done;
}

bool FakeBackend::answer_open_dialog(bool ok) {
    // The held callback runs on the loop thread, after take_open_dialog has released the lock.
    // Returns false when no dialog is held.
    return on_loop([&] {
        auto done = take_open_dialog();
        if (!done) return false;
        done(ok);
        return true;
    });
}

bool FakeBackend::drop_open_dialog() {
    // Discards the oldest held dialog without ever calling it.
    return on_loop([&] {
        // Released outside the lock: what it holds may call back.
        auto done = take_open_dialog();
        if (!done) return false;
        done = nullptr;
        return true;
    });
}

void FakeBackend::set_directory(BaseDirectory dir, std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    // An empty path removes the folder, so system_directory fails for it again.
    if (path) {
        directories_[dir] = std::move(*path);
    } else {
        directories_.erase(dir);
    }
}

std::vector<std::string> FakeBackend::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<std::string> FakeBackend::actions() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // Keeps only the log lines that is_query does not recognise.
    std::copy_if(log_.begin(), log_.end(), std::back_inserter(out),
                 [](const std::string& l) { return !is_query(l); });
    return out;
}

void FakeBackend::clear_log() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

std::optional<FakeWindow> FakeBackend::window(std::string_view label) const {
    std::lock_guard lock(mutex_);
    const auto* e = find_label(label);
    if (!e) return std::nullopt;
    // Returns a copy, which may describe a closed window.
    return e->window;
}

std::optional<Menu> FakeBackend::app_menu() const {
    std::lock_guard lock(mutex_);
    return menu_;
}

std::vector<std::string> FakeBackend::opened_externally() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

int FakeBackend::off_main_thread_calls() const {
    std::lock_guard lock(mutex_);
    return off_main_calls_;
}

bool FakeBackend::loop_running() const {
    std::lock_guard lock(mutex_);
    // False both before run() and once the loop has ended.
    return running_ && !ended_;
}

// ---- simulation ----

void FakeBackend::page_load(std::string_view label, PageLoadEvent::Kind kind,
                            const std::string& url) {
    on_loop([&] {
        auto cb = callbacks_of(label);
        {
            std::lock_guard lock(mutex_);
            // Only Started updates the URL, before the handler sees the event.
            if (auto* e = find_label(label); e && kind == PageLoadEvent::Kind::Started) {
                e->window.url = url;
            }
        }
        if (cb.page_load) cb.page_load(kind, url);
    });
}

bool FakeBackend::navigation_request(std::string_view label, const std::string& url,
                                     bool user_gesture) {
    return on_loop([&] {
        auto cb = callbacks_of(label);
        // Navigation is allowed when no handler is set, and the URL changes only when it is
        // allowed.
        const bool allowed = cb.navigation ? cb.navigation(url, user_gesture) : true;
        if (allowed) {
            std::lock_guard lock(mutex_);
            if (auto* e = find_label(label)) e->window.url = url;
        }
        return allowed;
    });
}

void FakeBackend::new_window_request(std::string_view label, const std::string& url,
                                     bool user_gesture) {
    on_loop([&] {
        auto cb = callbacks_of(label);
        if (cb.new_window) cb.new_window(url, user_gesture);
    });
}

bool FakeBackend::download(std::string_view label, DownloadEvent& event) {
    return on_loop([&] {
        auto cb = callbacks_of(label);
        // Without a handler, the download proceeds (true).
        return cb.download ? cb.download(event) : true;
    });
}

bool FakeBackend::deliver_close(WindowId id) {
    // Returns true when a handler prevented the close. The callbacks are copied so the handler
    // runs without the lock held.
    BackendWindowCallbacks cb;
    {
        std::lock_guard lock(mutex_);
        auto* e = find(id);
        if (!e) return false;
        cb = e->callbacks;
    }
    bool prevented = false;
    ShellWindowEvent request;
    request.kind = ShellWindowEvent::Kind::CloseRequested;
    request.close_prevented = &prevented;
    if (cb.window_event) cb.window_event(request);
    if (prevented) return true;
    std::string label;
    {
        std::lock_guard lock(mutex_);
        // Looked up again, because the handler may have closed the window meanwhile.
        auto* e = find(id);
        if (!e) return false;
        e->window.closed = true;
        e->window.visible = false;
        e->window.focused = false;
        label = e->window.options.label;
        note("destroyed " + label);
    }
    ShellWindowEvent destroyed;
    destroyed.kind = ShellWindowEvent::Kind::Destroyed;
    // Sent through the copy taken before closing; the entry keeps its callbacks until run() tears
    // them down.
    if (cb.window_event) cb.window_event(destroyed);
    return false;
}

bool FakeBackend::close_request(std::string_view label) {
    return on_loop([&] {
        WindowId id = 0;
        {
            std::lock_guard lock(mutex_);
            auto* e = find_label(label);
            // find_label may return a closed window, and a closed window is not asked again.
            if (!e || e->window.closed) return false;
            id = e->window.id;
        }
        return deliver_close(id);
    });
}

void FakeBackend::window_event(std::string_view label, ShellWindowEvent event) {
    on_loop([&] {
        auto cb = callbacks_of(label);
        if (event.kind == ShellWindowEvent::Kind::Focused) {
            std::lock_guard lock(mutex_);
            // Sets focus for this window only, unlike focus(), which clears every other window.
            if (auto* e = find_label(label)) e->window.focused = event.focused;
        }
        if (cb.window_event) cb.window_event(event);
    });
}

void FakeBackend::reopen() {
    on_loop([&] {
        std::function<void()> cb;
        {
            std::lock_guard lock(mutex_);
            // Cleared after run() ends, so reopening then does nothing.
            cb = app_callbacks_.reopen;
        }
        if (cb) cb();
    });
}

void FakeBackend::open_urls(std::vector<std::string> urls) {
    on_loop([&] {
        std::function<void(const std::vector<std::string>&)> cb;
        {
            std::lock_guard lock(mutex_);
            // Copied under the lock and called after it is released, like every app callback here.
            cb = app_callbacks_.open_urls;
        }
        if (cb) cb(urls);
    });
}

void FakeBackend::menu_event(const std::string& id) {
    on_loop([&] {
        std::function<void(const std::string&)> cb;
        {
            std::lock_guard lock(mutex_);
            cb = app_callbacks_.menu_event;
        }
        // Without a menu handler the event is ignored.
        if (cb) cb(id);
    });
}

void FakeBackend::tray_pointer(const TrayPointerEvent& event) {
    on_loop([&] {
        std::function<void(const TrayPointerEvent&)> cb;
        {
            std::lock_guard lock(mutex_);
            // Set by create_tray and cleared when the loop ends.
            cb = tray_pointer_;
        }
        if (cb) cb(event);
    });
}

void FakeBackend::tray_menu_item(const std::string& id) {
    on_loop([&] {
        std::function<void(const std::string&)> cb;
        {
            std::lock_guard lock(mutex_);
            // Called outside the lock with the item id.
            cb = tray_menu_item_;
        }
        if (cb) cb(id);
    });
}

bool FakeBackend::shortcut(const Shortcut& shortcut, ShortcutPhase phase) {
    return on_loop([&] {
        std::function<void(ShortcutPhase)> cb;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [s, fn] : grabs_) {
                // The last grab equal to the shortcut wins. The result is false when none was
                // grabbed.
                if (s == shortcut) cb = fn;
            }
        }
        if (!cb) return false;
        cb(phase);
        return true;
    });
}

void FakeBackend::page_message(std::string_view label, std::string top_page_url, std::string body,
                               std::function<void(bool ok, const std::string& json)> reply) {
    on_loop([&] {
        auto cb = callbacks_of(label);
        // Without a handler, the reply is dropped uncalled.
        if (cb.page_message) {
            cb.page_message(
                PageMessage{std::move(top_page_url), std::move(body), std::move(reply)});
        }
    });
}

void FakeBackend::page_committed(std::string_view label) {
    on_loop([&] {
        auto cb = callbacks_of(label);
        // Only forwarded; the fake window state does not change.
        if (cb.page_committed) cb.page_committed();
    });
}

}  // namespace shell::fake
