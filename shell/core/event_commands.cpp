// The command set "event": the page's listen, unlisten, emit and emit_to.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app_core.hpp"
#include "shell/commands.hpp"
#include "shell/events.hpp"
#include "shell/runtime.hpp"

namespace shell::detail {

namespace {

constexpr const char* kPluginName = "event";

// Events under this prefix come from the shell's own services (a link the system delivered); a
// page sending one would speak for the system.
constexpr std::string_view kShellEventPrefix = "deep-link://";

const nlohmann::json* arg(const CommandRequest& request, const char* name) {
    auto it = request.args.find(name);
    return it == request.args.end() ? nullptr : &*it;
}

// The "event" argument when it is a name by the event-name rule; otherwise the request is
// rejected here.
std::optional<std::string> event_name(const CommandRequest& request) {
    const auto* name = arg(request, "event");
    if (!name || !name->is_string()) {
        reject_command(request, "the event name must be a string");
        return std::nullopt;
    }
    if (auto ok = check_event_name(name->get_ref<const std::string&>()); !ok) {
        reject_command(request, ok.error().message);
        return std::nullopt;
    }
    return name->get<std::string>();
}

std::optional<std::uint64_t> unsigned_arg(const CommandRequest& request, const char* name) {
    const auto* value = arg(request, name);
    if (!value || !value->is_number_unsigned()) return std::nullopt;
    return value->get<std::uint64_t>();
}

void listen(CommandRequest& request) {
    auto name = event_name(request);
    if (!name) return;
    // A page listener hears events sent to every target and those sent to its target, by default
    // the window it lives in.
    std::string target = request.webview.label();
    if (const auto* t = arg(request, "target"); t && !t->is_null()) {
        if (!t->is_string() || t->get_ref<const std::string&>().empty()) {
            reject_command(request, "the event target must be a window label");
            return;
        }
        target = t->get<std::string>();
    }
    const auto handler = unsigned_arg(request, "handler");
    if (!handler) {
        reject_command(request, "the event handler must be a non-negative integer");
        return;
    }
    auto id = add_page_listener(request.webview, *name, std::move(target), *handler);
    if (id) {
        resolve_command(request, *id);
    } else {
        reject_command(request, id.error().message);
    }
}

void unlisten(CommandRequest& request) {
    auto name = event_name(request);
    if (!name) return;
    const auto id = unsigned_arg(request, "eventId");
    if (!id) {
        reject_command(request, "the listener id must be a non-negative integer");
        return;
    }
    remove_page_listener(request.webview, *name, *id);
    resolve_command(request, nullptr);
}

// Native listeners of a page's event run on a runtime worker, never on the main thread that
// carried the page's message.
Task emit_from_page(CommandRequest request, std::string target, std::string name,
                    nlohmann::json payload) {
    const ShellApp app = get_command_app_handle(request);
    auto sent =
        target.empty() ? emit_event(app, name, payload) : emit_event_to(app, target, name, payload);
    if (sent) {
        resolve_command(request, nullptr);
    } else {
        reject_command(request, sent.error().message);
    }
    co_return;
}

void emit(CommandRequest& request, bool targeted) {
    auto name = event_name(request);
    if (!name) return;
    if (name->starts_with(kShellEventPrefix)) {
        reject_command(request, "the event " + *name + " is sent by the shell only, not by pages");
        return;
    }
    std::string target;
    if (targeted) {
        const auto* t = arg(request, "target");
        if (!t || !t->is_string() || t->get_ref<const std::string&>().empty()) {
            reject_command(request, "the event target must be a window label");
            return;
        }
        target = t->get<std::string>();
    }
    const auto* payload = arg(request, "payload");
    nlohmann::json value = payload ? *payload : nlohmann::json(nullptr);
    const ShellApp app = get_command_app_handle(request);
    spawn_task(app, emit_from_page(request, std::move(target), std::move(*name), std::move(value)));
}

class EventPlugin : public Plugin {
  public:
    std::string name() const override { return kPluginName; }

    bool handle_command(CommandRequest& request) override {
        const auto verb = command_name(request.command);
        if (verb == "listen") {
            listen(request);
        } else if (verb == "unlisten") {
            unlisten(request);
        } else if (verb == "emit") {
            emit(request, false);
        } else if (verb == "emit_to") {
            emit(request, true);
        } else {
            return false;
        }
        return true;
    }
};

}  // namespace

std::shared_ptr<Plugin> make_event_plugin() {
    return std::make_shared<EventPlugin>();
}

}  // namespace shell::detail
