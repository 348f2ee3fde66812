#include "external_url.hpp"

#include <algorithm>
#include <string>

#include "url/percent_encoding.hpp"
#include "url/url.hpp"

namespace shell::detail {

namespace {

bool is_control_or_space(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
}

bool names_attachment(std::string_view name) {
    while (!name.empty() && is_control_or_space(name.front())) name.remove_prefix(1);
    while (!name.empty() && is_control_or_space(name.back())) name.remove_suffix(1);
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return lower == "attach" || lower == "attachment";
}

// A mailto: query is "name=value" fields separated by "&"; the names are percent-encoded.
bool any_attachment_field(std::string_view query) {
    while (true) {
        const auto amp = query.find('&');
        const auto field = query.substr(0, amp);
        if (names_attachment(kurl::percent_decode(field.substr(0, field.find('='))))) return true;
        if (amp == std::string_view::npos) return false;
        query.remove_prefix(amp + 1);
    }
}

// Mail clients read the query loosely: some from the first "?" of the whole text, a "#" after it
// included, some after decoding it whole. Each reading is checked.
bool mailto_names_attachment(std::string_view text) {
    const auto mark = text.find('?');
    if (mark == std::string_view::npos) return false;
    const auto query = text.substr(mark + 1);
    return any_attachment_field(query) || any_attachment_field(kurl::percent_decode(query));
}

}  // namespace

bool fit_for_system_handler(std::string_view text) {
    if (std::any_of(text.begin(), text.end(), is_control_or_space)) return false;
    const auto url = kurl::parse_url(text);
    if (!url) return false;
    return url->scheme() != "mailto" || !mailto_names_attachment(text);
}

}  // namespace shell::detail
