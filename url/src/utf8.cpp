/*
 * Copies the input, keeping each well-formed UTF-8 sequence and writing the three bytes of U+FFFD
 * in place of each maximal ill-formed subpart. For example, "a" followed by a lone C3 at the end
 * becomes "a" plus one replacement.
 */
#include "utf8.hpp"

namespace kurl::detail {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Returns the length of the well-formed sequence at `i`, or 0 and the length of the maximal
// ill-formed subpart in `bad` (at least 1).
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& bad) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t needed;
    // The narrowed ranges for the second byte after E0, ED, F0 and F4 exclude overlong forms,
    // surrogates and code points above U+10FFFF. Later bytes are reset to 80..BF.
    unsigned char lower = 0x80, upper = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        needed = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        needed = 2;
        if (b0 == 0xE0) lower = 0xA0;
        if (b0 == 0xED) upper = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        needed = 3;
        if (b0 == 0xF0) lower = 0x90;
        if (b0 == 0xF4) upper = 0x8F;
    } else {
        // C0, C1, F5..FF and stray continuation bytes cannot start a sequence, so each is replaced
        // on its own.
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k <= needed; ++k) {
        if (i + k >= s.size() || byte(i + k) < lower || byte(i + k) > upper) {
            // The lead and the k - 1 bytes already accepted become one replacement, and the
            // failing byte is scanned again. E2 82 followed by "A" gives bad = 2, then "A" is
            // kept.
            bad = k;
            return 0;
        }
        lower = 0x80;
        upper = 0xBF;
    }
    return needed + 1;
}

}  // namespace

std::string to_valid_utf8(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    std::size_t i = 0;
    while (i < input.size()) {
        std::size_t bad = 0;
        std::size_t length = sequence_length(input, i, bad);
        if (length > 0) {
            out.append(input.substr(i, length));
            i += length;
        } else {
            out.append(kReplacement);
            i += bad;
        }
    }
    return out;
}

}  // namespace kurl::detail
