// The dialog service and its command set "dialog": the save-file chooser and the message and
// question dialogs that pages ask for.
#include <mutex>
#include <set>

#include "app_core.hpp"
#include "command_args.hpp"
#include "shell/commands.hpp"
#include "shell/dialog.hpp"
#include "shell/services.hpp"

namespace shell {

namespace {

constexpr const char* kSaveDialogOpen = "A save dialog is already open in this window";

// The windows whose save dialog is open: one each, so that a page cannot pile them up.
struct OpenSaveDialogs {
    std::mutex mutex;
    std::set<std::string, std::less<>> labels;

    // True only for the first taker of a label; a second take fails until release is called.
    bool take(const std::string& label) {
        std::lock_guard lock(mutex);
        return labels.insert(label).second;
    }
    void release(const std::string& label) {
        std::lock_guard lock(mutex);
        labels.erase(label);
    }
};

// Absent or null filters give an empty list; one malformed entry fails the whole list, e.g.
// {"name":"Images","extensions":["png",3]} fails on the 3.
std::optional<std::vector<FileFilter>> read_filters(const CommandRequest& request) {
    std::vector<FileFilter> filters;
    const auto* given = detail::find_arg(request, "filters");
    if (!given) return filters;
    if (!given->is_array()) return std::nullopt;
    for (const auto& f : *given) {
        const auto name = f.find("name");
        const auto extensions = f.find("extensions");
        if (!f.is_object() || name == f.end() || !name->is_string() || extensions == f.end() ||
            !extensions->is_array()) {
            return std::nullopt;
        }
        FileFilter filter{name->get<std::string>(), {}};
        for (const auto& e : *extensions) {
            if (!e.is_string()) return std::nullopt;
            filter.extensions.push_back(e.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

void save(const CommandRequest& request, const std::shared_ptr<OpenSaveDialogs>& open) {
    SaveDialogOptions options;
    std::optional<std::string> title;
    // Every argument is checked before the window's slot is taken, so a malformed request never
    // holds it.
    if (!detail::read_optional_string(request, "title", title) ||
        !detail::read_optional_string(request, "defaultPath", options.default_path)) {
        return;
    }
    options.title = title.value_or("Save File");
    auto filters = read_filters(request);
    if (!filters) {
        (void)detail::reject_arg(request, "filters", "a list of {name, extensions} is expected");
        return;
    }
    options.filters = std::move(*filters);
    const std::string label = request.webview.label();
    // The slot is held from here until the backend's callback runs, so a second save from the same
    // window is rejected meanwhile, while other windows may each open their own.
    if (!open->take(label)) {
        reject_command(request, kSaveDialogOpen);
        return;
    }
    // The dialog stays open while the loop runs on; the page's promise waits for the answer.
    run_on_main_thread(request.webview.app(), [request, open, label, options = std::move(options)] {
        request.webview.app().core().backend->show_save_dialog(
            options, [request, open, label](Result<std::optional<std::string>> chosen) {
                // Released first, so the window can open another dialog whatever the outcome.
                open->release(label);
                if (!chosen) {
                    reject_command(request, chosen.error().message);
                } else if (*chosen) {
                    resolve_command(request, **chosen);
                } else {
                    resolve_command(request, nullptr);
                }
            });
    });
}

// Only the exact texts "warning" and "error" are recognised; an absent or any other kind shows as
// Info.
MessageKind message_kind(const std::optional<std::string>& kind) {
    if (kind == "warning") return MessageKind::Warning;
    if (kind == "error") return MessageKind::Error;
    return MessageKind::Info;
}

// message: resolves when dismissed; ask and confirm: resolve with the user's answer.
void message(const CommandRequest& request, MessageButtons buttons) {
    std::string text;
    std::optional<std::string> title, kind;
    if (!detail::read_string(request, "message", text) ||
        !detail::read_optional_string(request, "title", title) ||
        !detail::read_optional_string(request, "kind", kind)) {
        return;
    }
    // The package name is read here and becomes the title only when the page gave none.
    const auto& package = package_info(request.webview.app());
    run_on_main_thread(
        request.webview.app(),
        [request, text, buttons, title = title.value_or(package.name), kind = message_kind(kind)] {
            request.webview.app().core().backend->show_dialog(
                title, text, kind, buttons, [request, buttons](bool ok) {
                    // message resolves with null whatever the button; ask and confirm resolve with
                    // the backend's boolean.
                    resolve_command(request, buttons == MessageButtons::Ok ? nlohmann::json(nullptr)
                                                                           : nlohmann::json(ok));
                });
        });
}

class DialogPlugin : public Plugin {
  public:
    std::string name() const override { return "dialog"; }
    // Registers a DialogService bound to this app as managed state; initialization succeeds
    // whatever that call returns.
    Status initialize(const ShellApp& app) override {
        (void)manage_state(app, DialogService{app});
        return {};
    }
    bool handle_command(CommandRequest& request) override {
        // Only the part after the bar is matched, e.g. "plugin:dialog|confirm" gives confirm; any
        // other name returns false, so the dispatcher rejects it as not found.
        const auto command = command_name(request.command);
        if (command == "save") {
            save(request, open_saves_);
        } else if (command == "message") {
            message(request, MessageButtons::Ok);
        } else if (command == "ask" || command == "confirm") {
            message(request, MessageButtons::OkCancel);
        } else {
            return false;
        }
        return true;
    }

  private:
    // Shared with every pending save callback, so the registry stays alive while a dialog is still
    // open.
    std::shared_ptr<OpenSaveDialogs> open_saves_ = std::make_shared<OpenSaveDialogs>();
};

}  // namespace

std::shared_ptr<Plugin> make_dialog_plugin() {
    return std::make_shared<DialogPlugin>();
}

}  // namespace shell
