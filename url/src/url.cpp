/*
 * Url wraps a parsed UrlRecord, serialises its href once at construction, and formats on demand
 * the pieces the accessors return. Parsing against a base given as text first parses that base on
 * its own.
 */
#include "url/url.hpp"

#include <utility>

namespace kurl {

// serialize_url reads record_, so this works only if record_ is declared before href_, since
// members are initialised in declaration order.
Url::Url(UrlRecord record) : record_(std::move(record)), href_(serialize_url(record_)) {}

std::string Url::host() const {
    if (!record_.host) return {};
    std::string out = serialize_host(*record_.host);
    if (record_.port) {
        out += ':';
        out += std::to_string(*record_.port);
    }
    return out;
}

std::string Url::hostname() const {
    return record_.host ? serialize_host(*record_.host) : std::string();
}

std::string Url::port() const {
    return record_.port ? std::to_string(*record_.port) : std::string();
}

std::string Url::pathname() const {
    return serialize_path(record_);
}

std::string Url::search() const {
    // An empty query gives "" rather than "?", the same as an absent one; hash() below does
    // likewise.
    if (!record_.query || record_.query->empty()) return {};
    return "?" + *record_.query;
}

std::string Url::hash() const {
    if (!record_.fragment || record_.fragment->empty()) return {};
    return "#" + *record_.fragment;
}

std::optional<Url> parse_url(std::string_view input, std::string_view base_text) {
    auto base = parse_url(base_text);
    // If the base text fails to parse, the whole parse fails.
    if (!base) return std::nullopt;
    return parse_url(input, &*base);
}

UserInfo url_userinfo(const Url& url) {
    UserInfo info{url.username(), std::nullopt};
    // An empty password is reported as absent.
    if (!url.password().empty()) info.password = url.password();
    return info;
}

}  // namespace kurl
