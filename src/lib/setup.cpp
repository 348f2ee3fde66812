/*
 * Turns the built application into the running program, step by step: updates, the workspace URL,
 * search, the start URL and the deep-link listener, "main" with its handlers and delayed show,
 * then the menu and the tray. The first failing step's status is returned, except window creation,
 * which exits with code 101.
 */
#include "lib/setup.hpp"

#include "lib/deep_links.hpp"
#include "lib/main_window.hpp"
#include "lib/menu_and_tray.hpp"
#include "search/search_events.hpp"
#include "search/search_toggle.hpp"
#include "shell/deep_link.hpp"
#include "shell/events.hpp"
#include "shell/runtime.hpp"
#include "shell/window.hpp"
#include "updates/enabling_rule.hpp"
#include "url/url.hpp"

namespace kestro_lib {

shell::Status setup_application(SetupCapture capture, const shell::ShellApp& app) {
    // Runs first, so its failure stops setup before any window exists.
    if (auto updates = setup_updates(app); !updates) return updates;

    const auto workspace_url = kurl::parse_url(capture.workspace_url);
    if (!workspace_url) {
        return shell::make_error("invalid workspace URL: " + capture.workspace_url);
    }

    // Set up before "main" because listen_search_events needs the flag.
    const SearchEnabledFlag search_flag = setup_search(app);

    // Launch links are read before the window is built, because the start URL becomes its first
    // page.
    const kurl::Url start_url =
        choose_start_url(shell::get_current_deep_links(app), *workspace_url);
    (void)shell::listen_event(app, shell::kDeepLinkEvent,
                              [app = shell::clone_app_handle(app)](const shell::EventPayload& p) {
                                  open_deep_link_urls(app, p);
                              });

    auto main = shell::build_webview_window(
        app, main_window_builder(app, start_url, *workspace_url, capture.startup_instant));
    if (!main) {
        shell::print_error_line("Failed to create the main window: " +
                                shell::describe_shell_error(main.error()));
        shell::exit_process(101);
    }
    const shell::ShellWindow main_window = main.value();

    (void)shell::set_window_event_handler(
        main_window, [w = shell::clone_window_handle(main_window)](const auto& event) {
            on_main_window_event(w, event);
        });
    listen_search_events(main_window, search_flag);
    shell::spawn_task(app, show_main_window_later(shell::clone_window_handle(main_window)));

    // The menu and the tray come last; if either fails, its error is returned while "main" already
    // exists.
    if (auto menu = install_app_menu(app); !menu) return menu;
    if (auto tray = install_tray(app); !tray) return tray;
    return {};
}

}  // namespace kestro_lib
