#pragma once

#include <string>
#include <string_view>

namespace kurl {

// Each set contains the previous one's code points (fragment and query both build on C0 control).
enum class EncodeSet {
    C0Control,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    Userinfo,
    Component,
    FormUrlencoded,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Input must be UTF-8; every non-ASCII byte is encoded, which is the same as encoding the code
// point's UTF-8 bytes. `space_as_plus` serves application/x-www-form-urlencoded.
void percent_encode_append(std::string& out, std::string_view input, EncodeSet set,
                           bool space_as_plus = false);
std::string percent_encode(std::string_view input, EncodeSet set, bool space_as_plus = false);

// Byte-wise; a "%" not followed by two hex digits is kept as is. The result may not be UTF-8.
std::string percent_decode(std::string_view input);

}  // namespace kurl
