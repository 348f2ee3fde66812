#pragma once
// Page-command requests and their one answer.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app.hpp"
#include "shell/window.hpp"

namespace shell {

namespace detail {
struct CommandReply;
}

struct CommandGrant;

struct CommandRequest {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
    ShellWindow webview;  // the calling web view
    std::string page_url;  // the top-level page that made the call
    std::shared_ptr<detail::CommandReply> reply;
    // For a command-set call: the grants that admitted it, in table order. They point into the
    // application's runtime authority, which outlives every request.
    std::vector<const CommandGrant*> grants = {};
};

// The parts of a command-set key "plugin:<set>|<command>[|...]": the set is the text after
// "plugin:" up to the first "|", the command the text after that "|" up to the next one (empty
// without a "|"). Both are empty for a name without the "plugin:" prefix.
std::string_view command_set_name(std::string_view key);
std::string_view command_name(std::string_view key);

// The application of the web view that made the call.
inline ShellApp get_command_app_handle(const CommandRequest& request) {
    return request.webview.app();
}

// Each request is answered at most once; later answers are ignored.
void resolve_command(const CommandRequest& request, nlohmann::json value);
void reject_command(const CommandRequest& request, nlohmann::json value);
bool command_answered(const CommandRequest& request);

}  // namespace shell
