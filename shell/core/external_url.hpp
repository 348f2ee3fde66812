#pragma once
// Text a page asks to hand to the system's URL handler. The handler is another program that gets
// the text as it is, so beyond the opener's scope the text must be exactly one absolute URL, with
// nothing a handler could read as a second argument or a file to take along.
#include <string_view>

namespace shell::detail {

// False for text with an ASCII control character or space, text that is not an absolute URL, and a
// mailto: URL whose query names an attachment ("attach" or "attachment", in any letter case).
bool fit_for_system_handler(std::string_view text);

}  // namespace shell::detail
