/*
 * Maps links in the program's own schemes onto pages of the workspace origin and sends them to the
 * "main" window. resolve_deep_link_url is the one check both routes share. choose_start_url
 * applies it to launch links before "main" exists. open_deep_link_urls applies it to links that
 * arrive later as a JSON event payload, which parse_deep_link_payload first turns into URLs.
 */
#include "lib/deep_links.hpp"

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/json_payload.hpp"
#include "lib/main_window.hpp"
#include "lib/workspace_config.hpp"
#include "shell/window.hpp"

namespace kestro_lib {

namespace {
// Compared byte for byte, so a scheme must match one entry exactly, letter case included.
constexpr std::array<std::string_view, 3> kSchemes = {"kestro", "kestro-dev", "kestro-staging"};
constexpr std::string_view kRootKeyword = "dashboard";
}  // namespace

std::optional<kurl::Url> resolve_deep_link_url(std::string_view link,
                                               const kurl::Url& workspace_url) {
    const auto separator = link.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string_view scheme = link.substr(0, separator);
    bool ours = false;
    for (auto s : kSchemes) ours = ours || scheme == s;
    if (!ours) return std::nullopt;

    std::string_view rest = link.substr(separator + 3);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    if (rest == kRootKeyword) rest = {};

    // Resolved against the workspace URL, then refused unless the result still has the workspace
    // origin.
    auto mapped = kurl::parse_url("/" + std::string(rest), &workspace_url);
    if (!mapped || !is_same_origin(*mapped, workspace_url)) return std::nullopt;
    // "/\user:pw@host" also reads as an authority: same origin, but with the link's credentials.
    if (mapped->username() != workspace_url.username() ||
        mapped->password() != workspace_url.password()) {
        return std::nullopt;
    }
    return mapped;
}

kurl::Url choose_start_url(const shell::Result<std::optional<std::vector<kurl::Url>>>& launch_links,
                           const kurl::Url& workspace_url) {
    if (!launch_links || !launch_links.value()) return workspace_url;
    const auto& links = *launch_links.value();
    // Walked from the end so the last link that maps wins; links that do not map are skipped, and
    // an error result, an absent list or no mapping link all give the workspace URL.
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        if (auto mapped = resolve_deep_link_url(it->href(), workspace_url)) return *mapped;
    }
    return workspace_url;
}

std::optional<std::vector<kurl::Url>> parse_deep_link_payload(std::string_view payload) {
    const auto text = json_payload_text(payload);
    if (!text) return std::nullopt;
    const auto json = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_array()) return std::nullopt;
    std::vector<kurl::Url> urls;
    urls.reserve(json.size());
    // All or nothing: one non-string element or one string the parser rejects without a base URL
    // voids the whole payload, while an empty array gives an empty list.
    for (const auto& element : json) {
        if (!element.is_string()) return std::nullopt;
        auto url = kurl::parse_url(element.get_ref<const std::string&>());
        if (!url) return std::nullopt;
        urls.push_back(std::move(*url));
    }
    return urls;
}

void open_deep_link_urls(const shell::ShellApp& app, const shell::EventPayload& payload) {
    const auto urls = parse_deep_link_payload(payload.json);
    if (!urls) return;

    // Resolved again for each event; if the result cannot be parsed, the process exits with code
    // 101.
    const std::string origin = resolve_workspace_url();
    const auto workspace_url = kurl::parse_url(origin);
    if (!workspace_url) {
        shell::print_error_line("Validated workspace URL");
        shell::exit_process(101);
    }

    // Each mapped URL is sent to "main" in payload order, and the window is shown and focused each
    // time; the shell calls' results are ignored.
    for (const auto& url : *urls) {
        const auto mapped = resolve_deep_link_url(url.href(), *workspace_url);
        if (!mapped) continue;
        auto main = shell::get_window_by_label(app, kMainLabel);
        if (!main) continue;
        (void)shell::navigate_webview(*main, *mapped);
        (void)shell::set_window_visible(*main, true);
        (void)shell::set_window_focus(*main);
    }
}

}  // namespace kestro_lib
