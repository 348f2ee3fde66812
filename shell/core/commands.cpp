// Page commands: one answer per request, and routing to the program's handler or a plugin.
#include "shell/commands.hpp"

#include <atomic>

#include "app_core.hpp"
#include "page_message.hpp"
#include "shell/acl.hpp"
#include "shell/detail/bridge.hpp"
#include "url/url.hpp"

namespace shell {

namespace detail {

struct CommandReply {
    std::atomic<bool> answered{false};
    CommandAnswer answer;
};

}  // namespace detail

namespace {

void answer(const CommandRequest& request, bool ok, nlohmann::json value) {
    auto& reply = request.reply;
    if (!reply || reply->answered.exchange(true)) return;
    // Released after use: the sink may hold the page's promise and whatever it captured.
    auto sink = std::move(reply->answer);
    reply->answer = nullptr;
    if (sink) sink(ok, value);
}

constexpr std::string_view kPluginPrefix = "plugin:";

// Decides a command-set call from the access grant alone, before anything of the command runs. The
// caller is the top-level page that really sent the message; a page URL that does not parse, or an
// application without an authority, is refused like any other stranger.
bool check_command_access(const ShellApp& app, CommandRequest& request) {
    const auto& authority = app.core().context.runtime_authority;
    if (!authority) return false;
    const auto page = kurl::parse_url(request.page_url);
    if (!page) return false;
    // One web view per window: the web view carries the window's label.
    const std::string& label = request.webview.label();
    auto grants =
        resolve_page_access(*authority, request.command, label, label, classify_page(*page));
    if (!grants) return false;
    request.grants = std::move(*grants);
    return true;
}

}  // namespace

std::string_view command_set_name(std::string_view key) {
    if (!key.starts_with(kPluginPrefix)) return {};
    key.remove_prefix(kPluginPrefix.size());
    return key.substr(0, key.find('|'));
}

std::string_view command_name(std::string_view key) {
    if (!key.starts_with(kPluginPrefix)) return {};
    const auto bar = key.find('|');
    if (bar == std::string_view::npos) return {};
    key.remove_prefix(bar + 1);
    return key.substr(0, key.find('|'));
}

void resolve_command(const CommandRequest& request, nlohmann::json value) {
    answer(request, true, std::move(value));
}

void reject_command(const CommandRequest& request, nlohmann::json value) {
    answer(request, false, std::move(value));
}

bool command_answered(const CommandRequest& request) {
    return request.reply && request.reply->answered.load();
}

namespace detail {

CommandRequest make_command_request(ShellWindow webview, std::string command, nlohmann::json args,
                                    std::string page_url, CommandAnswer answer) {
    auto reply = std::make_shared<CommandReply>();
    reply->answer = std::move(answer);
    return CommandRequest{std::move(command), std::move(args), std::move(webview),
                          std::move(page_url), std::move(reply)};
}

void dispatch_command(const ShellApp& app, CommandRequest request) {
    if (request.command.starts_with(kPluginPrefix)) {
        // Command sets answer to the access grant; the program's own commands do not.
        if (!check_command_access(app, request)) {
            reject_command(request, "Command " + request.command + " not allowed by ACL");
            return;
        }
        const auto set = command_set_name(request.command);
        auto plugin = find_plugin(app, set);
        if (!plugin) {
            reject_command(request, "plugin " + std::string(set) + " not found");
            return;
        }
        // A plugin that declines leaves the request as it was.
        if (!plugin->handle_command(request)) {
            reject_command(request,
                           "Command " + std::string(command_name(request.command)) + " not found");
        }
        return;
    }
    CommandHandler handler;
    {
        // The handler is set once at build time and only cleared after the loop has ended.
        auto& core = app.core();
        std::lock_guard lock(core.handlers_mutex);
        handler = core.command_handler;
    }
    if (!handler || !handler(request)) {
        reject_command(request, "Command " + request.command + " not found");
    }
}

void handle_page_message(const ShellWindow& webview, PageMessage message) {
    auto call = read_page_message(std::move(message));
    if (!call) return;
    auto request = make_command_request(webview, std::move(call->command), std::move(call->args),
                                        std::move(call->page_url), std::move(call->answer));
    dispatch_command(webview.app(), std::move(request));
}

}  // namespace detail

}  // namespace shell
