#pragma once
// The desktop backend: GTK 3 + WebKitGTK 4.1 on X11. Every GTK and WebKit call runs on the main
// thread; only post() and quit() may be called from elsewhere.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "glib_ptr.hpp"
#include "load_reason.hpp"
#include "pending_actions.hpp"
#include "shell/backend.hpp"

namespace shell::gtk {

class GtkBackend;
struct TrayIcons;  // tray.cpp
struct KeyGrabs;   // global_shortcut.cpp

// A top-level load that failed or left no page: the window shows its own page and tries again.
struct LoadRetry {
    std::string uri;        // what the tries load
    unsigned attempts = 0;  // automatic tries since the last page that loaded
    guint timer = 0;        // the next try, while one is waiting
    gulong network_watch = 0;
    bool network_available = false;  // as last reported while watching
    // Error pages asked for that have not committed. WebKit starts one only after a round trip to
    // its network process, so a load started meanwhile may replace it or be replaced by it.
    unsigned pages_requested = 0;
    // The document shown is the error page.
    bool page_shown = false;
    // A load the program started while an error page was on its way: started again once that
    // page is shown, in case the page replaced it.
    std::string started_meanwhile;
    // A load of a window without a page of its own, until its response.
    guint answer_timer = 0;
};

// One window with its web view. GTK owns the widgets; the record lives until "destroy".
struct WindowState {
    GtkBackend* backend = nullptr;
    WindowId id = 0;
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    BackendWindowCallbacks callbacks;
    // The sizes asked for, which are the web view's; the window adds its menubar to them.
    LogicalSize inner_size;
    std::optional<LogicalSize> min_inner_size;
    std::optional<LogicalSize> max_inner_size;
    LogicalSize default_size;  // the window's, menubar included
    bool closing = false;      // destroy under way: later operations and close requests are refused
    // The current provisional main-frame load was judged at its response.
    bool response_judged = false;
    // WebKit reports "finished" for a failed or refused load too; that is not a loaded page.
    bool load_failed = false;
    // The view's URI only changes at commit, so "started" is reported once the target is known.
    bool start_reported = false;
    // A page of the window's own is shown (not nothing, not the error page): a load that ends
    // without a page leaves it there.
    bool shows_page = false;
    std::optional<PhysicalPosition> last_position;
    std::optional<PhysicalSize> last_size;
    std::optional<bool> reported_focus;
    // The key of the current top-level document's bridge; empty until the first commit.
    std::string bridge_key;
    // Navigation actions to be judged at their response.
    PendingActions pending_actions;
    // The page the window was created on, and the last top-level page that committed.
    std::string first_uri;
    std::string committed_uri;
    // When the web process ended lately (monotonic microseconds).
    std::deque<std::int64_t> web_process_ends;
    LoadRetry load_retry;
};

struct MenuState {
    GObjectPtr<GMenu> menubar;
    std::vector<std::pair<std::string, std::string>> accels;  // action name + target, accel
    PackageInformation package;
};

class GtkBackend final : public Backend {
  public:
    GtkBackend();
    ~GtkBackend() override;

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
    Result<std::uint64_t> create_tray(
        const RgbaImage& icon, bool is_template, const std::optional<Menu>& menu,
        bool menu_on_left_click, std::function<void(const TrayPointerEvent&)> pointer,
        std::function<void(const std::string& id)> menu_item) override;
    Status grab_shortcut(const Shortcut& shortcut,
                         std::function<void(ShortcutPhase phase)> on_event) override;
    void show_dialog(const std::string& title, const std::string& text, MessageKind kind,
                     MessageButtons buttons, std::function<void(bool ok)> done) override;
    // window_controls.cpp
    Result<bool> is_maximized(WindowId id) override;
    Result<bool> is_resizable(WindowId id) override;
    Status set_maximized(WindowId id, bool maximized) override;
    Status minimize(WindowId id) override;
    Status start_dragging(WindowId id) override;
    // system_dirs.cpp, save_dialog.cpp, file_manager.cpp
    Result<std::string> system_directory(BaseDirectory dir) override;
    void show_save_dialog(const SaveDialogOptions& options,
                          std::function<void(Result<std::optional<std::string>>)> done) override;
    Status reveal_in_file_manager(const std::string& path) override;

    // ---- for the backend's own parts ----
    WindowState* find(WindowId id);
    WindowState* find_by_view(WebKitWebView* view);
    WindowState* active_window();
    void forget(WindowId id);
    const BackendAppCallbacks& app_callbacks() const { return callbacks_; }
    GtkApplication* application() const { return app_.get(); }
    std::vector<WindowState*> windows();
    const MenuState* menu_state() const { return menu_.get(); }
    // The context's default window icon; null when it has none.
    GdkPixbuf* window_icon() const { return window_icon_.get(); }

  private:
    Result<WindowState*> lookup(WindowId id);
    void on_startup();
    int on_command_line(GApplicationCommandLine* command_line);

    std::string identifier_;
    std::vector<std::string> arguments_;
    GObjectPtr<GtkApplication> app_;
    BackendAppCallbacks callbacks_;
    std::map<WindowId, std::unique_ptr<WindowState>> windows_;
    WindowId next_id_ = 1;
    std::thread::id main_thread_;
    std::atomic<int> exit_code_{0};
    std::atomic<bool> quit_requested_{false};
    std::mutex post_mutex_;
    bool loop_ended_ = false;  // guarded by post_mutex_
    std::unique_ptr<MenuState> menu_;
    GObjectPtr<GdkPixbuf> window_icon_;
    // A menu set before the application has started is installed at start-up.
    std::optional<std::pair<Menu, PackageInformation>> pending_menu_;
    bool downloads_connected_ = false;
    bool primary_ = false;  // this process owns the application id
    // Shared pointers: their types are complete only in their own files.
    std::shared_ptr<TrayIcons> trays_;
    std::shared_ptr<KeyGrabs> key_grabs_;

    friend struct LoopSignals;
};

// ---- parts, one file each ----
// webview.cpp
WebKitWebView* make_web_view(GtkBackend& backend, WindowState& state, const WindowOptions& options,
                             const std::vector<PageScript>& scripts);
// page_messages.cpp
void connect_page_messages(WindowState& state, WebKitUserContentManager* manager);
// A committed top-level load: the new document's bridge gets a key of its own.
void start_page_bridge(WindowState& state);
// web_process.cpp
void connect_web_process_recovery(WebKitWebView* view, WindowState& state);
// load_error.cpp
// Shows the window's page for a failed top-level load and tries again by itself; false for a
// failure that is nobody's error (a cancel, a load the program turned into another).
bool show_load_error(WindowState& state, const char* failing_uri, const GError* error);
// The same for a top-level load that ended without a page.
void show_no_page(WindowState& state, const std::string& uri, NoPage why, unsigned detail = 0);
// A load the program starts itself (a deep link, a try): it ends the error state and is judged
// as any other load.
void load_page(WindowState& state, const std::string& uri);
// A top-level load started; one of a window without a page must be answered in time.
void load_started(WindowState& state);
// The top-level load was answered, failed or committed.
void load_answered(WindowState& state);
// At commit: true when the document is the error page, whose tries start now.
bool error_page_committed(WindowState& state);
// True while the document shown is the error page, which is no page of the workspace.
bool load_error_shown(const WindowState& state);
// A page of the workspace committed or finished loading: nothing is waiting to be tried again.
void load_error_resolved(WindowState& state, bool finished);
// The window goes: no try may outlive it.
void stop_load_retry(WindowState& state);
// downloads.cpp
void connect_downloads(GtkBackend& backend);
// screen.cpp
double window_scale(GtkWindow* window);
std::optional<GdkRectangle> primary_work_area();
// menu.cpp
Status install_app_menu(GtkBackend& backend, std::unique_ptr<MenuState>& slot, const Menu& menu,
                        const PackageInformation& package);
void apply_menubar(GtkBackend& backend, WindowState& state);
// window.cpp
// Sizes the window so that its web view, below the menubar if it has one, gets the sizes asked
// for; only before the window is first shown.
void fit_to_web_view(WindowState& state);
// window_events.cpp
void connect_window_events(GtkBackend& backend, WindowState& state);
// Asks the window's handler whether it may close; true when the handler prevented it.
bool close_prevented(WindowState& state);

// The window that shows the application menubar; the borderless pop-ups do not.
inline constexpr const char* kMenubarWindowLabel = "main";

}  // namespace shell::gtk
