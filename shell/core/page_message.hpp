#pragma once
// Reading a page message, the first thing every message from a page meets: a command call
// {"cmd": name, "args": {...}} or a refusal, and either way one answer to the page.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/backend.hpp"
#include "shell/detail/bridge.hpp"

namespace shell::detail {

struct PageCall {
    std::string command;
    nlohmann::json args;   // always an object
    std::string page_url;  // the top-level page that sent the message
    // Settles the message's reply with the value written as JSON text; a command request makes
    // sure it is called once.
    CommandAnswer answer;
};

// The call a page message makes. Anything else (not JSON, nested too deeply, not a call) is refused
// through the message's reply at once and gives none.
std::optional<PageCall> read_page_message(PageMessage message);

}  // namespace shell::detail
