#pragma once
// The quick-search toggle: its gate, requests, the toggle itself and the search window.
#include <atomic>
#include <memory>
#include <mutex>

#include "shell/app.hpp"
#include "shell/global_shortcut.hpp"
#include "shell/window.hpp"

namespace kestro_lib {

// The search-enabled flag, shared as-is (no wrapper type) between its writer and the toggle.
struct LockedBool {
    std::mutex mutex;
    bool value = false;
};
using SearchEnabledFlag = std::shared_ptr<LockedBool>;

namespace search_toggle {

// true while a toggle runs; taken by compare-and-swap, released by the toggle's last step.
struct SearchToggleGate {
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace search_toggle

using search_toggle::SearchToggleGate;

inline constexpr const char* kSearchLabel = "search";

// Alt+Shift+K, by physical key.
shell::Shortcut quick_search_shortcut();

void request_search_toggle(const shell::ShellApp& app, const SearchEnabledFlag& flag);
void on_quick_search_shortcut(const shell::Shortcut& expected, const shell::ShellApp& app,
                              const shell::Shortcut& shortcut, shell::ShortcutPhase phase);
// Setup steps: the flag, the gate, the shortcut service and its registration. Returns the flag
// reference kept for the "search-window-enabled" listener.
SearchEnabledFlag setup_search(const shell::ShellApp& app);

// Runs on the blocking pool; releases the gate on every path out.
void toggle_search_window(shell::ShellApp app, SearchEnabledFlag flag,
                          std::shared_ptr<std::atomic<bool>> gate);

shell::Status place_on_cursor_monitor(const shell::ShellApp& app, const shell::ShellWindow& window);
void on_search_window_event(const shell::ShellWindow& window, const shell::ShellWindowEvent& event);
bool on_search_download(const shell::ShellWindow& webview, shell::DownloadEvent& event);

// The corner that centres a window of outer size (w, h) on a monitor, 15 px below its middle.
shell::PhysicalPosition search_window_corner(const shell::Monitor& monitor, std::uint32_t w,
                                             std::uint32_t h);

}  // namespace kestro_lib
