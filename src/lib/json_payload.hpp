#pragma once
// The one rule for event payloads that the program reads itself.
#include <optional>
#include <string_view>

namespace kestro_lib {

// The payload without the JSON white space (space, tab, line feed, carriage return) around it;
// none when it holds a NUL or begins with a byte-order mark, which a JSON reader would take for
// the end of the text or skip, so that what stands beyond them would pass unseen.
std::optional<std::string_view> json_payload_text(std::string_view payload);

}  // namespace kestro_lib
