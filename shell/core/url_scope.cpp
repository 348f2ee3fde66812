/*
 * Compiles an opener scope into wildcard patterns and answers whether a URL is admitted. A URL is
 * refused when any deny entry failed to compile or any deny pattern matches. Otherwise it is
 * admitted only when some allow pattern matches, so an empty or fully invalid allow list admits
 * nothing.
 */
#include "url_scope.hpp"

#include <algorithm>
#include <optional>

namespace shell::detail {

namespace {

std::optional<kurl::GlobPattern> compile_entry(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto url = entry.find("url");
    if (url == entry.end() || !url->is_string()) return std::nullopt;
    auto pattern = kurl::parse_glob_pattern(url->get_ref<const std::string&>());
    if (!pattern) return std::nullopt;
    // Moving the result out takes the compiled pattern without copying it.
    return std::move(pattern).value();
}

bool any_matches(const std::vector<kurl::GlobPattern>& patterns, std::string_view url) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const kurl::GlobPattern& p) { return p.matches(url); });
}

}  // namespace

UrlScope UrlScope::compile(const Scope& scope) {
    UrlScope out;
    for (const auto& entry : scope.deny) {
        if (auto p = compile_entry(entry)) {
            out.deny_.push_back(std::move(*p));
        } else {
            out.deny_all_ = true;
        }
    }
    for (const auto& entry : scope.allow) {
        // Allow entries that do not compile are skipped without notice, which only narrows what is
        // admitted.
        if (auto p = compile_entry(entry)) out.allow_.push_back(std::move(*p));
    }
    return out;
}

bool UrlScope::admits(std::string_view url) const {
    if (deny_all_ || any_matches(deny_, url)) return false;
    // With no allow patterns this is false for every URL.
    return any_matches(allow_, url);
}

}  // namespace shell::detail
