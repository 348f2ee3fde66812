/*
 * Parses and serializes IPv4 hosts in the lenient URL form of one to four dot-separated numbers.
 * Each number may be decimal, octal (leading "0") or hex (leading "0x"). ends_in_a_number decides
 * from the last label whether a host must be read as IPv4. parse_ipv4 then splits it, parses each
 * part and packs the numbers into 32 bits, with the last number filling every byte the others
 * leave.
 */
#include "ipv4.hpp"

#include "url/host.hpp"

#include <string>
#include <vector>

#include "ascii.hpp"

namespace kurl::detail {
namespace {

// Anything above this already fails every range check, so we stop growing there and never
// overflow on long digit runs.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

// Fails on an empty part or a digit outside its radix; "0" and "0x" both read as zero, and "08"
// fails because 8 is not an octal digit.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) return std::nullopt;
    int radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    if (input.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : input) {
        int digit;
        if (radix == 16 && is_ascii_hex_digit(c)) {
            digit = hex_value(c);
        } else if (is_ascii_digit(c) && c - '0' < radix) {
            digit = c - '0';
        } else {
            return std::nullopt;
        }
        value = value * radix + digit;
        if (value > kSaturated) value = kSaturated;
    }
    return value;
}

// Always returns at least one part: "a..b" gives an empty middle part, and a trailing dot gives an
// empty last part.
std::vector<std::string_view> split_on_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
    auto parts = split_on_dots(domain);
    // One trailing dot is allowed, so "1.2.3.4." is judged by "4"; an empty domain returns false.
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty()) {
        bool all_digits = true;
        for (char c : last) all_digits = all_digits && is_ascii_digit(c);
        if (all_digits) return true;
    }
    // Catches hex and octal labels such as "0x1f" that the digit test misses.
    return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
    auto parts = split_on_dots(input);
    // As in ends_in_a_number, only a single trailing empty part is dropped; "1.2.." keeps one
    // empty part and fails below.
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;

    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto n = parse_ipv4_number(part);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    // Every number except the last must fit in one byte.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    // With n numbers, the last may use 5 - n bytes: for "1.65535", n is 2 and the limit is 1 <<
    // 24, so the address is (1 << 24) + 65535, which is 1.0.255.255.
    std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::nullopt;

    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        // numbers[i] lands in byte 3 - i, counting from the low end.
        address += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(address);
}

}  // namespace kurl::detail

namespace kurl {

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) out += '.';
    }
    return out;
}

}  // namespace kurl
