#pragma once

namespace kurl::detail {

constexpr bool is_ascii_digit(int c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_ascii_alpha(int c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
constexpr bool is_ascii_alphanumeric(int c) {
    return is_ascii_digit(c) || is_ascii_alpha(c);
}
constexpr bool is_ascii_hex_digit(int c) {
    return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
constexpr int hex_value(int c) {
    return is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}
constexpr char to_ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 0x20) : c;
}

}  // namespace kurl::detail
