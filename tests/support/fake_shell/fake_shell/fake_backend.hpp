#pragma once
// An in-memory backend for unit tests: windows are records, every operation is logged in order,
// failures can be injected, and the test plays the user and the system (page loads, navigation,
// close requests, menu clicks, deep links).
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/backend.hpp"

namespace shell::fake {

struct FakeWindow {
    WindowId id = 0;
    WindowOptions options;
    std::vector<PageScript> scripts;
    bool visible = false;
    bool focused = false;
    bool always_on_top = false;
    PhysicalPosition position;
    PhysicalSize outer_size;  // the inner size unless a test sets it
    std::string url;
    bool closed = false;
    bool maximized = false;
    bool minimized = false;
};

class FakeBackend : public Backend {
  public:
    FakeBackend();

    // ---- Backend ----
    Status prepare(const ApplicationContext& context) override;
    int run(BackendAppCallbacks callbacks) override;
    void quit(int exit_code) override;
    bool is_main_thread() const override;
    bool post(std::function<void()> fn) override;
    std::vector<std::string> launch_links() override;

    Result<WindowId> create_window(const WindowOptions& options,
                                   const std::vector<PageScript>& scripts,
                                   BackendWindowCallbacks callbacks) override;
    Status set_visible(WindowId id, bool visible) override;
    Status focus(WindowId id) override;
    Status set_always_on_top(WindowId id, bool on_top) override;
    Status center(WindowId id) override;
    Status set_position(WindowId id, PhysicalPosition position) override;
    Status close(WindowId id) override;
    Result<bool> is_visible(WindowId id) override;
    Result<PhysicalSize> outer_size(WindowId id) override;
    Status navigate(WindowId id, const std::string& url) override;
    Status evaluate_script(WindowId id, const std::string& script) override;
    Result<PhysicalPositionF> cursor_position() override;
    Result<std::vector<Monitor>> monitors() override;
    Status set_app_menu(const Menu& menu, const PackageInformation& package) override;
    Status open_external(const std::string& url) override;
    // Logged as "tray"; the icon's callbacks are kept for tray_pointer and tray_menu_item.
    Result<std::uint64_t> create_tray(
        const RgbaImage& icon, bool is_template, const std::optional<Menu>& menu,
        bool menu_on_left_click, std::function<void(const TrayPointerEvent&)> pointer,
        std::function<void(const std::string& id)> menu_item) override;
    // Logged as "grab_shortcut <code> <modifier bits>".
    Status grab_shortcut(const Shortcut& shortcut,
                         std::function<void(ShortcutPhase phase)> on_event) override;
    // Logged as "dialog <title>"; answered at once with the next scripted answer (default: OK).
    void show_dialog(const std::string& title, const std::string& text, MessageKind kind,
                     MessageButtons buttons, std::function<void(bool ok)> done) override;
    // Logged as "maximize <label>", "unmaximize <label>", "minimize <label>", "drag <label>";
    // the queries are not logged.
    Result<bool> is_maximized(WindowId id) override;
    Result<bool> is_resizable(WindowId id) override;
    Status set_maximized(WindowId id, bool maximized) override;
    Status minimize(WindowId id) override;
    Status start_dragging(WindowId id) override;
    // The folders set with set_directory (a few defaults under /home/tester); not logged.
    Result<std::string> system_directory(BaseDirectory dir) override;
    // Logged as "save_dialog <title>"; answered at once with the next scripted answer (default:
    // cancelled).
    void show_save_dialog(const SaveDialogOptions& options,
                          std::function<void(Result<std::optional<std::string>>)> done) override;
    // Logged as "reveal <path>".
    Status reveal_in_file_manager(const std::string& path) override;

    // ---- set-up by the test ----
    // Makes operation `op` (the verb of its log line: "create", "show", "hide", "focus", "on_top",
    // "center", "position", "close", "is_visible", "outer_size", "navigate", "eval", "cursor",
    // "monitors", "set_app_menu", "open_external") fail for `label` ("*": any label; "" for
    // operations without a window) until cleared.
    void fail(std::string op, std::string label, std::string message);
    void clear_failures();
    void set_cursor(std::optional<PhysicalPositionF> cursor);  // nullopt: unavailable
    void set_monitors(std::vector<Monitor> monitors);
    void set_launch_links(std::vector<std::string> links);
    void set_outer_size(std::string_view label, PhysicalSize size);
    // Answers of the next dialogs, in order (true: "OK").
    void answer_dialogs(std::vector<bool> answers);
    // Answers of the next save dialogs, in order (none: cancelled).
    void answer_save_dialogs(std::vector<std::optional<std::string>> answers);
    // While held, message and save dialogs stay open (logged as usual) until the test answers
    // them with answer_open_dialog, as a user would.
    void hold_dialogs(bool hold);
    // The open dialogs, oldest first: "dialog <title>" or "save_dialog <title>".
    std::vector<std::string> open_dialogs() const;
    // Answers the oldest open dialog on the loop (a save dialog is cancelled whatever `ok` is);
    // false when none is open.
    bool answer_open_dialog(bool ok);
    // Drops the oldest open dialog on the loop without answering it, as a window system may;
    // false when none is open.
    bool drop_open_dialog();
    // A system folder; nullopt: not set on this system.
    void set_directory(BaseDirectory dir, std::optional<std::string> path);

    // ---- inspection ----
    // Every operation in order, queries included ("show main", "is_visible search", ...).
    std::vector<std::string> log() const;
    // The log without the queries (is_visible, outer_size, cursor, monitors).
    std::vector<std::string> actions() const;
    void clear_log();
    // The open window with this label, else the last one that had it.
    std::optional<FakeWindow> window(std::string_view label) const;
    std::optional<Menu> app_menu() const;
    std::vector<std::string> opened_externally() const;
    // Window operations that arrived on a thread other than the loop's.
    int off_main_thread_calls() const;
    bool loop_running() const;

    // ---- the user and the system (on the loop thread; from another thread they wait for it) ----
    void page_load(std::string_view label, PageLoadEvent::Kind kind, const std::string& url);
    // The answer; user_gesture: a person's click started it.
    bool navigation_request(std::string_view label, const std::string& url,
                            bool user_gesture = false);
    void new_window_request(std::string_view label, const std::string& url,
                            bool user_gesture = false);
    bool download(std::string_view label, DownloadEvent& event);  // the answer
    // True when a handler prevented it; otherwise the window is destroyed (Destroyed follows).
    bool close_request(std::string_view label);
    void window_event(std::string_view label, ShellWindowEvent event);
    void reopen();
    void open_urls(std::vector<std::string> urls);
    void menu_event(const std::string& id);
    void tray_pointer(const TrayPointerEvent& event);
    void tray_menu_item(const std::string& id);
    // Presses or releases a grabbed shortcut; false when it is not grabbed.
    bool shortcut(const Shortcut& shortcut, ShortcutPhase phase);
    void page_message(std::string_view label, std::string top_page_url, std::string body,
                      std::function<void(bool ok, const std::string& json)> reply);
    // A new top-level document committed in the web view (what the old page registered is gone).
    void page_committed(std::string_view label);

  private:
    // The oldest held dialog's answer, out of the list; empty when none is held.
    std::function<void(bool)> take_open_dialog();

    struct Entry {
        FakeWindow window;
        BackendWindowCallbacks callbacks;
    };

    template <class F>
    auto on_loop(F fn) -> decltype(fn());
    Status check(std::string_view op, std::string_view label) const;  // caller holds mutex_
    Entry* find(WindowId id);
    Entry* find_label(std::string_view label);
    const Entry* find_label(std::string_view label) const;
    void note(std::string line);
    void note_call();
    BackendWindowCallbacks callbacks_of(std::string_view label);
    bool deliver_close(WindowId id);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread::id main_thread_;
    bool running_ = false;
    bool ended_ = false;
    bool quit_requested_ = false;
    int exit_code_ = 0;
    std::deque<std::function<void()>> queue_;
    BackendAppCallbacks app_callbacks_;

    std::map<WindowId, Entry> windows_;
    WindowId next_id_ = 1;
    std::vector<std::string> log_;
    std::map<std::pair<std::string, std::string>, std::string> failures_;
    std::optional<PhysicalPositionF> cursor_ = PhysicalPositionF{0, 0};
    std::vector<Monitor> monitors_;
    std::vector<std::string> launch_links_;
    std::optional<Menu> menu_;
    std::vector<std::string> opened_;
    std::deque<bool> dialog_answers_;
    std::deque<std::optional<std::string>> save_answers_;
    bool hold_dialogs_ = false;
    std::deque<std::pair<std::string, std::function<void(bool ok)>>> open_dialogs_;
    std::map<BaseDirectory, std::string> directories_ = {
        {BaseDirectory::Home, "/home/tester"},
        {BaseDirectory::Cache, "/home/tester/.cache"},
        {BaseDirectory::Config, "/home/tester/.config"},
        {BaseDirectory::Data, "/home/tester/.local/share"},
        {BaseDirectory::LocalData, "/home/tester/.local/share"},
        {BaseDirectory::Download, "/home/tester/Downloads"},
        {BaseDirectory::Temp, "/tmp"},
    };
    std::function<void(const TrayPointerEvent&)> tray_pointer_;
    std::function<void(const std::string&)> tray_menu_item_;
    std::vector<std::pair<Shortcut, std::function<void(ShortcutPhase)>>> grabs_;
    int off_main_calls_ = 0;
};

}  // namespace shell::fake
