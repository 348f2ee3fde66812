#pragma once
// Text a page asks to hand to the system's URL handler. The handler is another program that gets
// the text as it is, so beyond the opener's scope the text must be exactly one absolute URL, with
// nothing a handler could read as a second argument, and mail links only of a plain message.
#include <string_view>

namespace shell::detail {

// False for text with an ASCII control character or space, text that is not an absolute URL, and a
// mailto: URL that is more than a plain message (see plain_mail_link).
bool fit_for_system_handler(std::string_view text);

}  // namespace shell::detail
