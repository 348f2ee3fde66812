#include "lib/json_payload.hpp"

namespace kestro_lib {

std::optional<std::string_view> json_payload_text(std::string_view payload) {
    // A NUL cannot stand anywhere in a JSON text, not even inside a string, where it must be
    // escaped.
    if (payload.find('\0') != std::string_view::npos) return std::nullopt;
    const auto is_ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!payload.empty() && is_ws(payload.front())) payload.remove_prefix(1);
    while (!payload.empty() && is_ws(payload.back())) payload.remove_suffix(1);
    if (payload.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    return payload;
}

}  // namespace kestro_lib
