/*
 * Parses the text inside IPv6 brackets into eight 16-bit pieces and writes pieces back in
 * compressed, bracketed form. The parser walks the input with a pointer, fills pieces left to
 * right and remembers where a "::" stood. A dotted-decimal tail goes to an inner loop that packs
 * four bytes into two pieces. After the walk, the pieces written after "::" are moved to the end.
 * The serializer finds the first longest run of at least two zero pieces and writes it as "::".
 */
#include "ipv6.hpp"

#include <string>
#include <utility>

#include "ascii.hpp"

namespace kurl::detail {

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    int piece_index = 0;
    std::optional<int> compress;
    std::size_t pointer = 0;
    // Past the end at returns -1, so each look-ahead doubles as the end test and never reads out
    // of range.
    auto at = [&](std::size_t i) -> int { return i < input.size() ? input[i] : -1; };

    // A leading ":" is valid only as part of "::"; compress records the piece index where the
    // pieces after it begin.
    if (at(0) == ':') {
        if (at(1) != ':') return std::nullopt;
        pointer = 2;
        compress = ++piece_index;
    }
    while (at(pointer) != -1) {
        if (piece_index == 8) return std::nullopt;
        if (at(pointer) == ':') {
            // A second "::" fails.
            if (compress) return std::nullopt;
            ++pointer;
            compress = ++piece_index;
            continue;
        }
        int value = 0;
        int length = 0;
        // At most four hex digits are read; a fifth leaves the pointer on a hex digit, which fails
        // below as an unexpected character.
        while (length < 4 && is_ascii_hex_digit(at(pointer))) {
            value = value * 0x10 + hex_value(at(pointer));
            ++pointer;
            ++length;
        }
        if (at(pointer) == '.') {
            // Embedded IPv4 fills the last two pieces.
            if (length == 0) return std::nullopt;
            // The digits just read are re-read as the first decimal number of the IPv4 part.
            pointer -= length;
            // The four bytes need two free pieces, so the IPv4 part must start at index 6 or
            // lower.
            if (piece_index > 6) return std::nullopt;
            int numbers_seen = 0;
            while (at(pointer) != -1) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return std::nullopt;
                    }
                }
                if (!is_ascii_digit(at(pointer))) return std::nullopt;
                while (is_ascii_digit(at(pointer))) {
                    int number = at(pointer) - '0';
                    if (ipv4_piece == -1) {
                        ipv4_piece = number;
                    } else if (ipv4_piece == 0) {
                        return std::nullopt;  // no leading zeros
                    } else {
                        ipv4_piece = ipv4_piece * 10 + number;
                    }
                    if (ipv4_piece > 255) return std::nullopt;
                    ++pointer;
                }
                // Each byte shifts the piece left by eight bits, so "192.168" gives 0xC0A8; the
                // next piece starts after the second and fourth bytes.
                address[piece_index] =
                    static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            // Exactly four numbers are needed; "1.2.3" fails here, and a fifth is stopped by the
            // numbers_seen < 4 test.
            if (numbers_seen != 4) return std::nullopt;
            break;
        } else if (at(pointer) == ':') {
            ++pointer;
            // A single trailing ":" fails.
            if (at(pointer) == -1) return std::nullopt;
        } else if (at(pointer) != -1) {
            return std::nullopt;
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }

    // The pieces after "::" are swapped, last first, into the top slots, and the zeros left behind
    // fill the gap. For "1::2", compress is 2 and 2 sits at index 2; one swap moves it to index 7.
    if (compress) {
        int swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    return address;
}

}  // namespace kurl::detail

namespace kurl {

std::string serialize_ipv6(const Ipv6Address& address) {
    // Compress the first longest run of zero pieces, but never a lone zero.
    int compress = -1;
    int best_length = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int start = i;
        while (i < 8 && address[i] == 0) ++i;
        if (i - start > best_length) {
            best_length = i - start;
            compress = start;
        }
    }

    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == compress) {
            out += i == 0 ? "::" : ":";
            // The run is skipped whole; its "::" comes from the previous piece's ":" plus this
            // one, or from "::" when it starts at 0. So [1,0,0,0,0,0,0,2] gives "[1::2]" and all
            // zeros give "[::]".
            i += best_length - 1;
            continue;
        }
        std::uint16_t piece = address[i];
        bool started = false;
        // Leading zero digits are dropped but the last digit is always written, so 0x00A0 gives
        // "a0" and 0 gives "0".
        for (int shift = 12; shift >= 0; shift -= 4) {
            int digit = (piece >> shift) & 0xF;
            if (digit != 0 || started || shift == 0) {
                out += kHex[digit];
                started = true;
            }
        }
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

}  // namespace kurl
