#pragma once
// A top-level load that failed: the page the window shows instead, and when to try again.
#include <chrono>
#include <string>
#include <string_view>

namespace shell::gtk {

// The wait before automatic try number `attempt` (0 for the first): short at first so that a
// server that is just starting is found soon, growing so that a host that stays away is not
// asked every few seconds, and never longer than a minute.
std::chrono::seconds load_retry_delay(unsigned attempt);

// What the tries load after `failed` failed. Only a web address can answer later: anything else
// (a revoked blob:, a data: that does not decode) fails the same way every time, so the window
// goes back to the last web page it loaded, or else to its first page.
std::string retry_address(std::string_view failed, std::string_view last_loaded,
                          std::string_view first_page);

// Records that the network is now `available`; true only when it was not before. A network that
// stays up reports every route that changes, and each of those is no reason to try at once.
bool network_returned(bool& was_available, bool available);

// How long a load of a window that shows no page may wait for an answer; `setting` (a number of
// seconds, for the tests) shortens it, anything else leaves it at a minute.
std::chrono::seconds answer_limit(const char* setting);

// A complete HTML document on an opaque background: the workspace could not be reached, the
// address and the reason, and a link that loads `retry`. Every text is escaped.
std::string load_error_page(std::string_view address, std::string_view reason,
                            std::string_view retry);

}  // namespace shell::gtk
