// The command set "window": the controls a page has over its own window (or another one it names
// by label).
#include <functional>

#include "app_core.hpp"
#include "command_args.hpp"
#include "shell/commands.hpp"
#include "shell/window.hpp"

namespace shell::detail {

namespace {

// The calling page's window, or the one named by {label}; rejected when that one does not exist.
std::optional<ShellWindow> target_window(const CommandRequest& request) {
    // There are three outcomes. A label that cannot be read gives nullopt with no reply sent from
    // here. An absent label gives the calling page's own window. An unknown label rejects the
    // request and also returns nullopt. Callers treat nullopt as already answered.
    std::optional<std::string> label;
    if (!read_optional_string(request, "label", label)) return std::nullopt;
    if (!label) return request.webview;
    auto found = get_window_by_label(request.webview.app(), *label);
    if (!found) reject_command(request, "window not found: " + *label);
    return found;
}

// Runs op as a main-thread task and answers with an error instead of calling the backend when the
// window is marked closed by the time the task runs.
template <class T>
Result<T> backend_op(const ShellWindow& w, std::function<Result<T>(Backend&, WindowId)> op) {
    auto* record = &w.record();
    auto* core = &w.app().core();
    return run_on_main_thread_and_wait<T>(w.app(), [record, core, op = std::move(op)]() {
        if (record->closed)
            return Result<T>(make_error("window '" + record->label + "' is closed"));
        return op(*core->backend, record->id);
    });
}

// A successful status resolves the request with JSON null; a failure rejects it with the error's
// message.
void answer(const CommandRequest& request, const Status& status) {
    if (status) {
        resolve_command(request, nullptr);
    } else {
        reject_command(request, status.error().message);
    }
}

// The read of the current state and the write of its opposite run inside one main-thread task. For
// example, a maximized resizable window gets set_maximized(id, false). A fixed-size window with
// only_resizable set resolves as success with no change.
Status toggle_maximize(const ShellWindow& w, bool only_resizable) {
    return backend_op<void>(w, [only_resizable](Backend& b, WindowId id) -> Status {
        // The double click on a drag region leaves fixed-size windows alone.
        if (only_resizable) {
            auto resizable = b.is_resizable(id);
            if (!resizable) return resizable.error();
            if (!*resizable) return {};
        }
        auto maximized = b.is_maximized(id);
        if (!maximized) return maximized.error();
        return b.set_maximized(id, !*maximized);
    });
}

// Returns false only for names this set does not know, so the caller can offer the request
// elsewhere. True means the request was answered here, including when target_window already
// rejected it.
bool run(std::string_view command, const CommandRequest& request) {
    if (command == "get_all_windows") {
        nlohmann::json labels = nlohmann::json::array();
        for (const auto& w : list_windows(request.webview.app())) labels.push_back(w.label());
        resolve_command(request, std::move(labels));
        return true;
    }
    using Op = Status (*)(const ShellWindow&);
    // Static, so the table is built once. Each entry acts on target_window(request) and is
    // answered through answer().
    static const std::pair<std::string_view, Op> kOps[] = {
        {"close", [](const ShellWindow& w) { return close_window(w); }},
        {"hide", [](const ShellWindow& w) { return set_window_visible(w, false); }},
        {"set_focus", [](const ShellWindow& w) { return set_window_focus(w); }},
        {"minimize",
         [](const ShellWindow& w) {
             return backend_op<void>(w, [](Backend& b, WindowId id) { return b.minimize(id); });
         }},
        {"unmaximize",
         [](const ShellWindow& w) {
             return backend_op<void>(
                 w, [](Backend& b, WindowId id) { return b.set_maximized(id, false); });
         }},
        {"start_dragging",
         [](const ShellWindow& w) {
             return backend_op<void>(w,
                                     [](Backend& b, WindowId id) { return b.start_dragging(id); });
         }},
        {"toggle_maximize", [](const ShellWindow& w) { return toggle_maximize(w, false); }},
        {"internal_toggle_maximize", [](const ShellWindow& w) { return toggle_maximize(w, true); }},
    };
    // Resolves with the boolean itself rather than null, which is why it sits outside the table.
    if (command == "is_maximized") {
        auto w = target_window(request);
        if (!w) return true;
        auto maximized =
            backend_op<bool>(*w, [](Backend& b, WindowId id) { return b.is_maximized(id); });
        if (maximized) {
            resolve_command(request, *maximized);
        } else {
            reject_command(request, maximized.error().message);
        }
        return true;
    }
    // A linear scan; the first entry whose name matches is run, and a target lookup that fails
    // still counts as handled.
    for (const auto& [name, op] : kOps) {
        if (name != command) continue;
        if (auto w = target_window(request)) answer(request, op(*w));
        return true;
    }
    return false;
}

class WindowPlugin : public Plugin {
  public:
    std::string name() const override { return "window"; }
    bool handle_command(CommandRequest& request) override {
        return run(command_name(request.command), request);
    }
};

}  // namespace

std::shared_ptr<Plugin> make_window_plugin() {
    return std::make_shared<WindowPlugin>();
}

}  // namespace shell::detail
