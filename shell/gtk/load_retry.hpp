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

// A complete HTML document on an opaque background: the workspace could not be reached, the
// address and the reason, and a link that loads the address again. Both texts are escaped.
std::string load_error_page(std::string_view address, std::string_view reason);

}  // namespace shell::gtk
