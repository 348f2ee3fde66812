/*
 * Wires the quick-search shortcut to the toggle. setup_search stores the enabled flag and the
 * toggle gate as app state and registers Alt+Shift+K. A press reaches request_search_toggle, which
 * hands the toggle to the blocking pool only when no toggle is running. setup_search must run
 * before any press, since the handler looks the flag up in that state.
 */
#include "search/search_toggle.hpp"

#include "shell/os.hpp"
#include "shell/runtime.hpp"

namespace kestro_lib {

shell::Shortcut quick_search_shortcut() {
    return shell::Shortcut(static_cast<std::uint32_t>(shell::Modifier::Alt) |
                               static_cast<std::uint32_t>(shell::Modifier::Shift),
                           "KeyK");
}

void request_search_toggle(const shell::ShellApp& app, const SearchEnabledFlag& flag) {
    const auto& gate = shell::get_state<SearchToggleGate>(app);
    bool expected = false;
    // The gate goes from false to true for exactly one caller; a second press while a toggle runs
    // is dropped, not queued.
    if (!gate.running->compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
        return;
    }
    shell::run_on_blocking_pool(
        app, [gate = gate.running, app = shell::clone_app_handle(app), flag = flag]() mutable {
            toggle_search_window(std::move(app), std::move(flag), std::move(gate));
        });
}

void on_quick_search_shortcut(const shell::Shortcut& expected, const shell::ShellApp& app,
                              const shell::Shortcut& shortcut, shell::ShortcutPhase phase) {
    // Only the press phase counts, so releasing the keys does not toggle a second time.
    if (!(shortcut == expected) || phase != shell::ShortcutPhase::Pressed) return;
    shell::print_line("🔍 Global shortcut triggered - checking search state via managed state");
    const auto* flag = shell::try_get_state<SearchEnabledFlag>(app);
    if (flag == nullptr) {
        shell::print_line("❌ Failed to get managed search state for shortcut");
        return;
    }
    request_search_toggle(app, *flag);
}

SearchEnabledFlag setup_search(const shell::ShellApp& app) {
    auto flag = std::make_shared<LockedBool>();
    // A copy is kept before the flag moves into app state, so the caller and the state share one
    // LockedBool.
    SearchEnabledFlag kept = flag;
    shell::manage_state<SearchEnabledFlag>(app, std::move(flag));
    shell::manage_state(app, SearchToggleGate{});

    const shell::Shortcut shortcut = quick_search_shortcut();
    auto service = shell::make_global_shortcut_plugin(
        [shortcut](const shell::ShellApp& a, const shell::Shortcut& s, shell::ShortcutPhase p) {
            on_quick_search_shortcut(shortcut, a, s, p);
        });
    // Without the shortcut service no shortcut is registered, but the flag and the gate are
    // already in place.
    if (!shell::register_plugin(app, std::move(service))) return kept;
    if (auto registered = shell::register_global_shortcut(app, shortcut); !registered) {
        shell::print_error_line("Quick search shortcut unavailable; use File > Quick Search: " +
                                registered.error().message);
    }
    return kept;
}

}  // namespace kestro_lib
