#pragma once
// Entry points between the page bridge and the core: building a command request with its one
// answer, and routing it to the program's handler or a plugin.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/backend.hpp"
#include "shell/commands.hpp"

namespace shell::detail {

// Receives the single answer of a request: resolved (true) or rejected, with a JSON value.
using CommandAnswer = std::function<void(bool ok, const nlohmann::json& value)>;

CommandRequest make_command_request(ShellWindow webview, std::string command, nlohmann::json args,
                                    std::string page_url, CommandAnswer answer);

// Offers the request to the plugin named in "plugin:<name>|<command>" or to the program's
// handler; a request nobody takes is rejected with "Command {name} not found".
void dispatch_command(const ShellApp& app, CommandRequest request);

// A page message {"cmd": name, "args": {...}} of a web view, answered through message.reply.
void handle_page_message(const ShellWindow& webview, PageMessage message);

}  // namespace shell::detail
