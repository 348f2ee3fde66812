/*
 * Screens page-supplied text with three checks, cheapest first: a byte scan, then a URL parse,
 * then, for mailto only, the plain_mail_link test.
 */
#include "external_url.hpp"

#include <algorithm>

#include "mail_link.hpp"
#include "url/url.hpp"

namespace shell::detail {

namespace {

bool is_control_or_space(char c) {
    // The cast keeps bytes above 0x7f at 0x80–0xff instead of negative, so non-ASCII bytes pass
    // this check.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
}

}  // namespace

bool fit_for_system_handler(std::string_view text) {
    if (std::any_of(text.begin(), text.end(), is_control_or_space)) return false;
    const auto url = kurl::parse_url(text);
    if (!url) return false;
    return url->scheme() != "mailto" || plain_mail_link(text);
}

}  // namespace shell::detail
