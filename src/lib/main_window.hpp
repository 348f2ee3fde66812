#pragma once
// The "main" dashboard window: its options, handlers and the delayed first show.
#include <cstdint>
#include <string>

#include "shell/os.hpp"
#include "shell/runtime.hpp"
#include "shell/window.hpp"
#include "url/url.hpp"

namespace kestro_lib {

inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kUserAgent = "Mozilla/5.0 (compatible; Kestro Desktop App)";

// Whole milliseconds of an elapsed time, rounded down, without overflow.
std::uint64_t elapsed_millis(shell::ElapsedTime elapsed);

void log_main_page_loaded(shell::Instant startup_instant, const std::string& url,
                          shell::PageLoadEvent::Kind kind);
bool on_main_download(const shell::ShellWindow& webview, shell::DownloadEvent& event);
// The workspace's pages stay; http(s), mailto and tel links go to the system, but only when a
// person asked for them; everything else is refused. Used by "main" and "search" alike.
bool on_main_navigation(const shell::ShellApp& app, const kurl::Url& workspace_url,
                        const shell::NavigationRequest& request);
shell::NavigationHandler workspace_navigation_handler(const shell::ShellApp& app,
                                                      const kurl::Url& workspace_url);
void on_main_window_event(const shell::ShellWindow& main, const shell::ShellWindowEvent& event);

shell::Task open_external_url(shell::ShellApp app, std::string url);
shell::Task show_main_window_later(shell::ShellWindow main);

// The builder with every option and the three handlers of "main", created hidden.
shell::ShellWindowBuilder main_window_builder(const shell::ShellApp& app,
                                              const kurl::Url& start_url,
                                              const kurl::Url& workspace_url,
                                              shell::Instant startup_instant);

}  // namespace kestro_lib
