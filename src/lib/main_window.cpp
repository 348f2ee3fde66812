/*
 * Builds the hidden "main" webview and holds its handlers. main_window_builder sets the options
 * and attaches the page-load logger, the download hook and the navigation filter.
 * show_main_window_later shows the window after two seconds unless it is already visible.
 * on_main_window_event turns a close request into hiding. on_main_navigation keeps the webview on
 * the workspace origin and hands some external links to the system through a spawned task.
 */
#include "lib/main_window.hpp"

#include <chrono>

#include "lib/workspace_config.hpp"
#include "shell/opener.hpp"

namespace kestro_lib {

std::uint64_t elapsed_millis(shell::ElapsedTime elapsed) {
    constexpr std::uint64_t kMax = UINT64_MAX;
    // Sub-millisecond nanoseconds are dropped: secs 3 and nanos 250,999,999 give 3 * 1000 + 250 =
    // 3250.
    const std::uint64_t from_nanos = elapsed.nanos / 1'000'000u;
    // Saturates at UINT64_MAX instead of wrapping when secs * 1000 + from_nanos would not fit.
    if (elapsed.secs > (kMax - from_nanos) / 1000u) return kMax;
    return elapsed.secs * 1000u + from_nanos;
}

void log_main_page_loaded(shell::Instant startup_instant, const std::string& url,
                          shell::PageLoadEvent::Kind kind) {
    (void)url;
    // Only a finished load is logged, and the URL is not used.
    if (kind != shell::PageLoadEvent::Kind::Finished) return;
    const auto ms = elapsed_millis(shell::instant_elapsed(startup_instant));
    shell::print_line("Kestro main page loaded: " + std::to_string(ms) + " ms since startup");
}

bool on_main_download(const shell::ShellWindow& webview, shell::DownloadEvent& event) {
    (void)webview;
    (void)event;
    shell::print_line("Download triggered!");
    // Returns true on every call after logging, and the event is left untouched.
    return true;
}

bool on_main_navigation(const shell::ShellApp& app, const kurl::Url& workspace_url,
                        const shell::NavigationRequest& request) {
    const kurl::Url& target = request.url;
    // Same-origin targets are the only ones the webview is allowed to load.
    if (is_same_origin(target, workspace_url)) return true;
    // A framed page can navigate itself or the top window without anyone clicking: that must
    // not launch the system's handlers.
    if (!request.user_gesture) return false;
    const std::string& scheme = target.scheme();
    // These schemes are opened outside with a cloned app handle and a copied href, because the
    // task runs after this handler returns; the in-window navigation is refused either way.
    if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel") {
        shell::spawn_task(app, open_external_url(shell::clone_app_handle(app), target.href()));
    }
    return false;
}

shell::NavigationHandler workspace_navigation_handler(const shell::ShellApp& app,
                                                      const kurl::Url& workspace_url) {
    // The app handle is cloned and workspace_url copied into the closure, so the handler does not
    // depend on the caller's objects.
    return [app = shell::clone_app_handle(app),
            workspace_url](const shell::NavigationRequest& request) {
        return on_main_navigation(app, workspace_url, request);
    };
}

void on_main_window_event(const shell::ShellWindow& main, const shell::ShellWindowEvent& event) {
    if (event.kind != shell::ShellWindowEvent::Kind::CloseRequested) return;
    // The close is cancelled and "main" is only hidden, so later lookups by label still find it; a
    // "search" window, if one exists, is hidden along with it.
    shell::prevent_window_close(event);
    (void)shell::set_window_visible(main, false);
    if (auto search = shell::get_window_by_label(main.app(), "search")) {
        (void)shell::set_window_visible(*search, false);
    }
}

shell::Task open_external_url(shell::ShellApp app, std::string url) {
    (void)shell::open_url_externally(app, url);
    co_return;
}

shell::Task show_main_window_later(shell::ShellWindow main) {
    co_await shell::sleep(std::chrono::seconds(2));
    const auto visible = shell::is_window_visible(main);
    // Shows the window only when the visibility query succeeded and reported it hidden; if the
    // query failed or the window is already visible, nothing happens.
    if (!visible || *visible) co_return;
    (void)shell::set_window_visible(main, true);
    (void)shell::set_window_focus(main);
}

shell::ShellWindowBuilder main_window_builder(const shell::ShellApp& app,
                                              const kurl::Url& start_url,
                                              const kurl::Url& workspace_url,
                                              shell::Instant startup_instant) {
    shell::ShellWindowBuilder b(kMainLabel, start_url.href());
    auto& o = b.options;
    o.title = "Kestro";
    o.inner_size = {1200, 780};
    o.min_inner_size = shell::LogicalSize{800, 600};
    o.resizable = true;
    // Created hidden; show_main_window_later or another show call makes it visible.
    o.visible = false;
    o.transparent = true;
    o.decorations = false;
    o.title_bar_style = shell::TitleBarStyle::Transparent;
    o.hidden_title = true;
    o.shadow = true;
    o.center = true;
    o.user_agent = kUserAgent;
    o.drag_drop_handler = false;
    // The start-up instant is captured by value, so each logged load reports the time since
    // start-up.
    b.on_page_load = [startup_instant](const shell::ShellWindow&, const std::string& url,
                                       shell::PageLoadEvent::Kind kind) {
        log_main_page_loaded(startup_instant, url, kind);
    };
    b.on_download = on_main_download;
    b.on_navigation = workspace_navigation_handler(app, workspace_url);
    return b;
}

}  // namespace kestro_lib
