/*
 * Creates, shows, hides and places the quick-search window from the blocking pool.
 * toggle_search_window reads the shared flag. When search is off it brings the main window
 * forward. When it is on, it hides a visible search window, shows a hidden one, or builds one at
 * the workspace origin's "/desktop/search" page. Showing puts the window on top, moves it to the
 * monitor under the cursor, makes it visible and focused, and tells the pages. Losing focus hides
 * it again.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "lib/main_window.hpp"
#include "lib/workspace_config.hpp"
#include "search/search_events.hpp"
#include "search/search_toggle.hpp"
#include "shell/os.hpp"

namespace kestro_lib {

namespace {

// Ends the toggle's use of the gate however the toggle leaves.
struct GateRelease {
    std::shared_ptr<std::atomic<bool>> gate;
    // The release store is the toggle's last act, after every window call and log, so a new
    // request can start only once this toggle has finished.
    ~GateRelease() { gate->store(false, std::memory_order_release); }
};

bool read_flag(const SearchEnabledFlag& flag, bool print) {
    std::lock_guard lock(flag->mutex);
    if (print) {
        shell::print_line(std::string("🔍 Current search window state from lock: ") +
                          (flag->value ? "true" : "false"));
    }
    return flag->value;
}

shell::ShellWindowBuilder search_window_builder(const shell::ShellApp& app, const kurl::Url& url) {
    shell::ShellWindowBuilder b(kSearchLabel, url.href());
    auto& o = b.options;
    o.title = "Kestro Search";
    o.inner_size = {720, 450};
    o.min_inner_size = shell::LogicalSize{720, 450};
    o.resizable = false;
    // Built hidden, so it appears only after show_sequence has placed it, or never if the flag
    // turned off while it was being built.
    o.visible = false;
    o.transparent = true;
    o.decorations = false;
    o.title_bar_style = shell::TitleBarStyle::Overlay;
    o.hidden_title = true;
    o.shadow = false;
    o.user_agent = kUserAgent;
    b.on_download = on_search_download;
    // The page API is there: the window keeps to the workspace like "main".
    b.on_navigation = workspace_navigation_handler(app, url);
    return b;
}

shell::Status show_sequence(const shell::ShellApp& app, const shell::ShellWindow& window) {
    // Each step stops the sequence on failure and returns its error. The open event goes out only
    // after focus succeeded, so the pages never hear of a window that did not show.
    if (auto r = shell::set_always_on_top(window, true); !r) return r;
    if (auto r = place_on_cursor_monitor(app, window); !r) return r;
    if (auto r = shell::set_window_visible(window, true); !r) return r;
    if (auto r = shell::set_window_focus(window); !r) return r;
    (void)emit_search_window_open(app, true);
    return {};
}

shell::Status toggle_enabled(const shell::ShellApp& app, const SearchEnabledFlag& flag) {
    shell::print_line("✅ Search window enabled, proceeding with search toggle");
    shell::print_line("🔍 Looking for existing search window...");
    if (auto existing = shell::get_window_by_label(app, kSearchLabel)) {
        shell::print_line("🔍 Found existing search window");
        const auto visible = shell::is_window_visible(*existing);
        if (!visible) return visible.error();
        if (*visible) {
            shell::print_line("🔍 Search window is visible, hiding it");
            (void)emit_search_window_open(app, false);
            return shell::set_window_visible(*existing, false);
        }
        shell::print_line("🔍 Search window is hidden, showing it");
        return show_sequence(app, *existing);
    }

    shell::print_line("🔍 Search window doesn't exist, creating it now...");
    const std::string origin = resolve_workspace_url();
    const auto url = kurl::parse_url(origin + "/desktop/search");
    if (!url) return shell::make_error("invalid search URL: " + origin + "/desktop/search");
    {
        auto built = shell::build_webview_window(app, search_window_builder(app, *url));
        if (!built) return built.error();
        if (auto r = shell::center_window(*built); !r) return r;
        (void)shell::set_window_event_handler(
            *built, [w = shell::clone_window_handle(*built)](const auto& event) {
                on_search_window_event(w, event);
            });
    }
    // The window is looked up again by label. If it is gone, for example closed by the enabled
    // listener meanwhile, the toggle ends as a success.
    auto window = shell::get_window_by_label(app, kSearchLabel);
    if (!window) return {};
    // The flag is read again because the page may have turned search off while the window was
    // built; in that case the new window is closed instead of shown.
    if (read_flag(flag, false)) return show_sequence(app, *window);
    return shell::close_window(*window);
}

}  // namespace

void toggle_search_window(shell::ShellApp app, SearchEnabledFlag flag,
                          std::shared_ptr<std::atomic<bool>> gate) {
    // Made before the try block, so the gate is cleared both on a normal return and after a caught
    // exception.
    GateRelease release{std::move(gate)};
    try {
        shell::print_line("🔍 === TOGGLE_SEARCH_WINDOW CALLED ===");
        // A default Status counts as success, so a missing main window logs nothing.
        shell::Status result;
        if (!read_flag(flag, true)) {
            shell::print_line("❌ Search window disabled, showing main window instead");
            if (auto main = shell::get_window_by_label(app, kMainLabel)) {
                result = shell::set_window_visible(*main, true);
                if (result) result = shell::set_window_focus(*main);
            }
        } else {
            result = toggle_enabled(app, flag);
        }
        if (!result) shell::print_error_line("Failed to toggle search: " + result.error().message);
    } catch (const std::exception& e) {
        shell::print_error_line(e.what());
    }
}

shell::PhysicalPosition search_window_corner(const shell::Monitor& m, std::uint32_t w,
                                             std::uint32_t h) {
    // In 64 bits: a monitor near the end of the coordinate space would overflow 32.
    const auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(
            v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    };
    const std::int64_t W = m.size.width, H = m.size.height, ww = w, hh = h;
    // The halves truncate. Example: a 2560x1440 monitor at (1920, 0) and a 720x450 window give x =
    // 1920 + 1280 - 360 = 2840 and y = 0 + 720 - 225 + 15 = 510.
    return {clamp(m.position.x + W / 2 - ww / 2), clamp(m.position.y + H / 2 - hh / 2 + 15)};
}

shell::Status place_on_cursor_monitor(const shell::ShellApp& app,
                                      const shell::ShellWindow& window) {
    const auto cursor = shell::get_cursor_position(app);
    // Without a cursor position, or further down without a monitor under the cursor, the window is
    // centred instead.
    if (!cursor) return shell::center_window(window);
    const auto monitors = shell::list_monitors(app);
    const shell::Monitor* under = nullptr;
    if (monitors) {
        for (const auto& m : *monitors) {
            const std::int64_t right = std::int64_t{m.position.x} + m.size.width;
            const std::int64_t bottom = std::int64_t{m.position.y} + m.size.height;
            // The edges are half-open, so a cursor on the line between two monitors belongs only
            // to the right or lower one, and the first match wins.
            if (m.position.x <= cursor->x && cursor->x < static_cast<double>(right) &&
                m.position.y <= cursor->y && cursor->y < static_cast<double>(bottom)) {
                under = &m;
                break;
            }
        }
    }
    if (under == nullptr) return shell::center_window(window);
    // If the outer size can't be read, the built inner size of 720 by 450 stands in for it.
    std::uint32_t w = 720;
    std::uint32_t h = 450;
    if (const auto size = shell::get_window_outer_size(window)) {
        w = size->width;
        h = size->height;
    }
    return shell::set_window_position(window, search_window_corner(*under, w, h));
}

void on_search_window_event(const shell::ShellWindow& window,
                            const shell::ShellWindowEvent& event) {
    // Only losing focus acts; gaining focus and every other event are ignored. The hide mirrors a
    // close request from the page.
    if (event.kind != shell::ShellWindowEvent::Kind::Focused || event.focused) return;
    (void)emit_search_window_open(window.app(), false);
    (void)shell::set_always_on_top(window, false);
    (void)shell::set_window_visible(window, false);
}

bool on_search_download(const shell::ShellWindow& webview, shell::DownloadEvent& event) {
    (void)webview;
    (void)event;
    // Every download is logged and answered true without reading the event.
    shell::print_line("Search window download triggered!");
    return true;
}

}  // namespace kestro_lib
