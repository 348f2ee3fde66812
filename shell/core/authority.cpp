/*
 * Decides whether a page may call a command-set key, and with which grants. A denial that matches
 * the page refuses outright; otherwise only the allowed grants whose origin and labels match are
 * kept. The authority is shared as immutable, and the kept grants point into its table, so they
 * stay valid only while that authority lives. Every page is classified as remote, so only
 * remote-origin grants can admit one.
 */
#include <algorithm>

#include "shell/acl.hpp"

namespace shell {

std::shared_ptr<const RuntimeAuthority> new_runtime_authority(ManifestMap manifests,
                                                              ResolvedAccessTable table) {
    return std::make_shared<const RuntimeAuthority>(std::move(manifests), std::move(table));
}

namespace {

bool origin_admits(const ExecutionOrigin& origin, const PageOrigin& page) {
    // A local grant admits only a local page; any other grant is taken as remote and admits a
    // remote page whose URL its pattern matches.
    if (std::holds_alternative<ExecutionOrigin::Local>(origin.kind)) {
        return std::holds_alternative<PageOrigin::Local>(page.kind);
    }
    const auto* remote_page = std::get_if<PageOrigin::Remote>(&page.kind);
    if (remote_page == nullptr) return false;
    return std::get<ExecutionOrigin::Remote>(origin.kind).pattern.matches(remote_page->url);
}

bool labels_admit(const CommandGrant& grant, std::string_view window, std::string_view webview) {
    const auto matches = [](const std::vector<kurl::GlobPattern>& patterns, std::string_view s) {
        return std::any_of(patterns.begin(), patterns.end(),
                           [&](const kurl::GlobPattern& p) { return p.matches(s); });
    };
    // A grant admits when any webview pattern or any window pattern matches; with both lists empty
    // it admits nothing.
    return matches(grant.webviews, webview) || matches(grant.windows, window);
}

}  // namespace

std::optional<std::vector<const CommandGrant*>> resolve_page_access(
    const RuntimeAuthority& authority, std::string_view key, std::string_view window_label,
    std::string_view webview_label, const PageOrigin& origin) {
    const auto& table = authority.table();
    // A denial that admits the page wins over any grant.
    if (const auto denied = table.denied_commands.find(key);
        denied != table.denied_commands.end()) {
        for (const auto& grant : denied->second) {
            if (origin_admits(grant.origin, origin) &&
                labels_admit(grant, window_label, webview_label)) {
                return std::nullopt;
            }
        }
    }
    const auto allowed = table.allowed_commands.find(key);
    if (allowed == table.allowed_commands.end()) return std::nullopt;
    std::vector<const CommandGrant*> kept;
    for (const auto& grant : allowed->second) {
        if (origin_admits(grant.origin, origin) &&
            labels_admit(grant, window_label, webview_label)) {
            kept.push_back(&grant);
        }
    }
    // A key whose grants all miss this page is refused like an unknown key.
    if (kept.empty()) return std::nullopt;
    return kept;
}

const Scope& global_scope(const RuntimeAuthority& authority, std::string_view set_name) {
    // Static, so a set without scopes still gets a reference that stays valid.
    static const Scope kEmpty;
    const auto& scopes = authority.table().global_scopes;
    const auto it = scopes.find(set_name);
    return it == scopes.end() ? kEmpty : it->second;
}

PageOrigin classify_page(const kurl::Url& page_url) {
    // The shell serves no pages of its own (no asset protocol, no custom page schemes).
    return PageOrigin{PageOrigin::Remote{page_url}};
}

}  // namespace shell
