#pragma once
// What differs between a real desktop and a test: windows and web views, the event loop, monitors
// and cursor, menus, the system opener and launch links. Everything else lives in shell/core.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/config.hpp"
#include "shell/dialog.hpp"
#include "shell/global_shortcut.hpp"
#include "shell/menu.hpp"
#include "shell/path.hpp"
#include "shell/result.hpp"
#include "shell/tray.hpp"
#include "shell/window.hpp"

namespace shell {

using WindowId = std::uint64_t;

// A message that a page script sent to native code.
struct PageMessage {
    std::string top_page_url;  // the web view's current top-level URI when the message arrived
    std::string body;          // JSON text
    // Answers the page's promise exactly once: resolved (true) or rejected, with JSON text.
    std::function<void(bool ok, const std::string& json)> reply;
};

// Callbacks of one window, called on the main thread.
struct BackendWindowCallbacks {
    std::function<void(PageLoadEvent::Kind kind, const std::string& url)> page_load;
    // A top-level navigation; true lets it proceed. user_gesture: a person's link click or form
    // submission started it, not a page script.
    std::function<bool(const std::string& url, bool user_gesture)> navigation;
    // A request for a new window (window.open, target=_blank); never creates one.
    std::function<void(const std::string& url, bool user_gesture)> new_window;
    // true lets a download proceed; the event's destination may be changed.
    std::function<bool(DownloadEvent& event)> download;
    // Window events; for CloseRequested the handler may set *close_prevented.
    std::function<void(ShellWindowEvent& event)> window_event;
    std::function<void(PageMessage message)> page_message;
    // A new top-level document replaced the page (a committed load, not a same-document one):
    // whatever the old page registered with the shell is gone with it.
    std::function<void()> page_committed;
};

// Application-level callbacks of the loop, called on the main thread.
struct BackendAppCallbacks {
    std::function<void()> ready;
    std::function<void()> reopen;
    std::function<void(const std::vector<std::string>& urls)> open_urls;  // links after launch
    std::function<void(const std::string& id)> menu_event;
    std::function<void(int code)> exit;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // ---- loop ----
    // Called once by build_app, before run: the identity and settings the backend needs.
    virtual Status prepare(const ApplicationContext& context) {
        (void)context;
        return {};
    }
    // Runs the event loop on the calling thread until quit; returns the exit code.
    virtual int run(BackendAppCallbacks callbacks) = 0;
    virtual void quit(int exit_code) = 0;
    virtual bool is_main_thread() const = 0;
    // Thread-safe; false when the loop has ended.
    virtual bool post(std::function<void()> fn) = 0;
    // Links given at launch (raw text, before any parsing).
    virtual std::vector<std::string> launch_links() = 0;

    // ---- windows (main thread) ----
    virtual Result<WindowId> create_window(const WindowOptions& options,
                                           const std::vector<PageScript>& scripts,
                                           BackendWindowCallbacks callbacks) = 0;
    virtual Status set_visible(WindowId id, bool visible) = 0;
    virtual Status focus(WindowId id) = 0;
    virtual Status set_always_on_top(WindowId id, bool on_top) = 0;
    virtual Status center(WindowId id) = 0;
    virtual Status set_position(WindowId id, PhysicalPosition position) = 0;
    virtual Status close(WindowId id) = 0;  // queued; Destroyed follows
    virtual Result<bool> is_visible(WindowId id) = 0;
    virtual Result<PhysicalSize> outer_size(WindowId id) = 0;
    virtual Status navigate(WindowId id, const std::string& url) = 0;
    virtual Status evaluate_script(WindowId id, const std::string& script) = 0;
    virtual Result<PhysicalPositionF> cursor_position() = 0;
    virtual Result<std::vector<Monitor>> monitors() = 0;

    // ---- menus and system ----
    virtual Status set_app_menu(const Menu& menu, const PackageInformation& package) = 0;
    virtual Status open_external(const std::string& url) = 0;

    // ---- dialogs, tray, global shortcuts (main thread) ----
    // Shows a modal dialog and returns at once; `done` gets true exactly for "OK".
    virtual void show_dialog(const std::string& title, const std::string& text, MessageKind kind,
                             MessageButtons buttons, std::function<void(bool ok)> done) {
        (void)title;
        (void)text;
        (void)kind;
        (void)buttons;
        done(false);
    }
    // Pointer events and menu item ids of the icon go to the two callbacks.
    virtual Result<std::uint64_t> create_tray(
        const RgbaImage& icon, bool is_template, const std::optional<Menu>& menu,
        bool menu_on_left_click, std::function<void(const TrayPointerEvent&)> pointer,
        std::function<void(const std::string& id)> menu_item) {
        (void)icon;
        (void)is_template;
        (void)menu;
        (void)menu_on_left_click;
        (void)pointer;
        (void)menu_item;
        return make_error("tray icons are not supported here");
    }
    // Grabs the key combination system-wide; `on_event` gets presses and releases.
    virtual Status grab_shortcut(const Shortcut& shortcut,
                                 std::function<void(ShortcutPhase phase)> on_event) {
        (void)shortcut;
        (void)on_event;
        return make_error("global shortcuts are not supported here");
    }

    // ---- window controls for pages (main thread) ----
    virtual Result<bool> is_maximized(WindowId id) {
        (void)id;
        return make_error("maximizing windows is not supported here");
    }
    virtual Result<bool> is_resizable(WindowId id) {
        (void)id;
        return make_error("resizable windows are not supported here");
    }
    virtual Status set_maximized(WindowId id, bool maximized) {
        (void)id;
        (void)maximized;
        return make_error("maximizing windows is not supported here");
    }
    virtual Status minimize(WindowId id) {
        (void)id;
        return make_error("minimizing windows is not supported here");
    }
    // Lets the user move the window with the pointer button that is down now.
    virtual Status start_dragging(WindowId id) {
        (void)id;
        return make_error("dragging windows is not supported here");
    }

    // ---- files and folders (main thread) ----
    // A system folder (the App* ones are composed by the core and never asked for).
    virtual Result<std::string> system_directory(BaseDirectory dir) {
        (void)dir;
        return make_error("system folders are not known here");
    }
    // Shows a save-file chooser and returns at once; `done` gets the chosen path, none when the
    // user cancelled, or an error.
    virtual void show_save_dialog(const SaveDialogOptions& options,
                                  std::function<void(Result<std::optional<std::string>>)> done) {
        (void)options;
        done(make_error("file dialogs are not supported here"));
    }
    // Shows the item selected in the file manager, or at least its folder.
    virtual Status reveal_in_file_manager(const std::string& path) {
        (void)path;
        return make_error("revealing files is not supported here");
    }
};

}  // namespace shell
