#pragma once
// Page-command requests and their one answer.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/app.hpp"
#include "shell/window.hpp"

namespace shell {

namespace detail {
struct CommandReply;
}

struct CommandRequest {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
    ShellWindow webview;  // the calling web view
    std::string page_url;  // the top-level page that made the call
    std::shared_ptr<detail::CommandReply> reply;
};

// The application of the web view that made the call.
inline ShellApp get_command_app_handle(const CommandRequest& request) {
    return request.webview.app();
}

// Each request is answered at most once; later answers are ignored.
void resolve_command(const CommandRequest& request, nlohmann::json value);
void reject_command(const CommandRequest& request, nlohmann::json value);
bool command_answered(const CommandRequest& request);

}  // namespace shell
