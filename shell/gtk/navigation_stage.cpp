/*
 * Picks the stage at which a navigation is judged, by looking only at the URI's scheme. uri_scheme
 * cuts out the scheme. is_web_address and navigation_stage lower-case a copy of it, so "HTTPS:"
 * and "https:" match alike.
 */
#include "navigation_stage.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace shell::gtk {

// The scheme must start with a letter and then hold only letters, digits, '+', '-' or '.'.
// Examples: "mailto:a@b" gives "mailto", while ":x", "x" and "1a:b" give empty. The result is a
// view into uri in its original case.
std::string_view uri_scheme(std::string_view uri) {
    auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    auto scheme = uri.substr(0, colon);
    const bool valid =
        std::isalpha(static_cast<unsigned char>(scheme[0])) &&
        std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    return valid ? scheme : std::string_view{};
}

bool is_web_address(std::string_view uri) {
    std::string scheme(uri_scheme(uri));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

NavigationStage navigation_stage(std::string_view uri) {
    // WebKit hands these schemes to its loaders, which answer with a response.
    static constexpr std::array<std::string_view, 5> kLoaded{"http", "https", "file", "data",
                                                             "blob"};
    std::string scheme(uri_scheme(uri));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Example: "Blob:abc" lower-cases to "blob", which is in kLoaded, so the result is AtResponse.
    if (std::find(kLoaded.begin(), kLoaded.end(), scheme) != kLoaded.end()) {
        return NavigationStage::AtResponse;
    }
    // A srcdoc document belongs inside an iframe; a top-level one is refused when it commits.
    if (uri == "about:srcdoc") return NavigationStage::Allow;
    // Examples: "mailto:", "about:blank" and URIs with no valid scheme all land here. The
    // "about:srcdoc" comparison above is exact and case-sensitive.
    return NavigationStage::Now;
}

}  // namespace shell::gtk
