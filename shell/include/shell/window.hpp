#pragma once
// Windows with one web view each, found by label.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"
#include "shell/result.hpp"
#include "url/url.hpp"

namespace shell {

namespace detail {
struct WindowRecord;
}

// A shared reference to a window and its web view; copying it is `clone_window_handle`.
class ShellWindow {
  public:
    ShellWindow(ShellApp app, std::shared_ptr<detail::WindowRecord> record)
        : app_(std::move(app)), record_(std::move(record)) {}
    const ShellApp& app() const { return app_; }
    const std::string& label() const;
    detail::WindowRecord& record() const { return *record_; }

  private:
    ShellApp app_;
    std::shared_ptr<detail::WindowRecord> record_;
};

inline ShellWindow clone_window_handle(const ShellWindow& w) {
    return w;
}

struct LogicalSize {
    double width = 0;
    double height = 0;
};
struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
struct PhysicalPositionF {
    double x = 0;
    double y = 0;
};
struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
struct Monitor {
    std::string name;
    PhysicalPosition position;
    PhysicalSize size;
    double scale_factor = 1.0;
};

enum class TitleBarStyle { Visible, Transparent, Overlay };

struct PageLoadEvent {
    enum class Kind { Started, Finished };
    Kind kind = Kind::Started;
    std::string url;
};

struct DownloadEvent {
    enum class Kind { Requested, Finished };
    Kind kind = Kind::Requested;
    std::string url;
    // Requested: the shell's proposed destination, which the handler may leave as it is.
    // Finished: where the file was written (empty on failure).
    std::string destination;
    bool success = true;  // Finished
};

class ShellWindowEvent {
  public:
    enum class Kind {
        CloseRequested,
        Focused,
        Moved,
        Resized,
        Destroyed,
        ScaleFactorChanged,
        Other
    };
    Kind kind = Kind::Other;
    bool focused = false;             // Focused: gained (true) or lost (false)
    PhysicalPosition position;        // Moved
    PhysicalSize size;                // Resized
    bool* close_prevented = nullptr;  // set by the shell for CloseRequested
};

// Inside a close-request event: the window stays open. Anywhere else it is a programming error.
void prevent_window_close(const ShellWindowEvent& event);

using PageLoadHandler =
    std::function<void(const ShellWindow& webview, const std::string& url, PageLoadEvent::Kind)>;
using DownloadHandler = std::function<bool(const ShellWindow& webview, DownloadEvent& event)>;
// A top-level navigation, or a request for a new window, as the navigation handler sees it.
struct NavigationRequest {
    kurl::Url url;
    // A person started it: for a navigation, a link click or form submission by pointer or key (a
    // redirect keeps the mark of the navigation it continues), never a page script, not even one
    // running in a person's click; for a new window, a person's click or key press.
    bool user_gesture = false;
};
using NavigationHandler = std::function<bool(const NavigationRequest& request)>;
using WindowEventHandler = std::function<void(const ShellWindowEvent& event)>;

struct WindowOptions {
    std::string label;
    std::string url;
    std::string title;
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    std::optional<LogicalSize> max_inner_size;
    std::optional<PhysicalPosition> position;
    bool resizable = true;
    bool visible = true;
    bool transparent = false;
    bool decorations = true;
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    bool hidden_title = false;
    bool shadow = true;
    bool center = false;  // centred in the primary monitor's work area when built
    bool always_on_top = false;
    bool maximized = false;
    std::optional<std::string> user_agent;
    bool drag_drop_handler = true;  // false: drops go to the page itself
};

// A window-and-web-view builder: label, URL, options and handlers.
struct ShellWindowBuilder {
    WindowOptions options;
    PageLoadHandler on_page_load;
    DownloadHandler on_download;
    NavigationHandler on_navigation;

    ShellWindowBuilder(std::string label, std::string url) {
        options.label = std::move(label);
        options.url = std::move(url);
    }
};

Result<ShellWindow> build_webview_window(const ShellApp& app, ShellWindowBuilder builder);
std::optional<ShellWindow> get_window_by_label(const ShellApp& app, std::string_view label);
std::vector<ShellWindow> list_windows(const ShellApp& app);

Status set_window_visible(const ShellWindow& w, bool visible);
Status set_window_focus(const ShellWindow& w);
Status set_always_on_top(const ShellWindow& w, bool on_top);
Status center_window(const ShellWindow& w);
Status set_window_position(const ShellWindow& w, PhysicalPosition position);
// Queues a close request; the window closes later.
Status close_window(const ShellWindow& w);
Result<bool> is_window_visible(const ShellWindow& w);
Result<PhysicalSize> get_window_outer_size(const ShellWindow& w);
Status navigate_webview(const ShellWindow& w, const kurl::Url& url);
Status set_window_event_handler(const ShellWindow& w, WindowEventHandler handler);

Result<PhysicalPositionF> get_cursor_position(const ShellApp& app);
Result<std::vector<Monitor>> list_monitors(const ShellApp& app);

}  // namespace shell
