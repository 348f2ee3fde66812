#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/host.hpp"

namespace kurl {

// The parsed components, as the parser produced them (already percent-encoded where the parser
// encodes). A URL has either an opaque path (a single string) or a list of segments.
struct UrlRecord {
    std::string scheme;
    std::string username;
    std::string password;
    std::optional<Host> host;
    std::optional<std::uint16_t> port;  // null when absent or equal to the scheme's default
    bool opaque_path = false;
    std::string opaque;                 // used when opaque_path
    std::vector<std::string> segments;  // used otherwise
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Immutable parsed URL. The serialisation is computed once on construction, so href() is free.
class Url {
  public:
    explicit Url(UrlRecord record);

    const UrlRecord& record() const { return record_; }

    const std::string& href() const { return href_; }
    std::string protocol() const { return record_.scheme + ":"; }
    const std::string& username() const { return record_.username; }
    const std::string& password() const { return record_.password; }
    std::string host() const;
    std::string hostname() const;
    std::string port() const;
    std::string pathname() const;
    std::string search() const;
    std::string hash() const;

    const std::string& scheme() const { return record_.scheme; }
    bool has_host() const { return record_.host.has_value(); }
    bool has_opaque_path() const { return record_.opaque_path; }
    bool is_special() const { return is_special_scheme(record_.scheme); }
    // Raw components: distinguish "?" (present, empty) from no query at all.
    const std::optional<std::string>& query() const { return record_.query; }
    const std::optional<std::string>& fragment() const { return record_.fragment; }

    friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

  private:
    UrlRecord record_;
    std::string href_;
};

std::string serialize_url(const UrlRecord& url, bool exclude_fragment = false);
std::string serialize_path(const UrlRecord& url);

// The basic URL parser. Input is UTF-8 (ill-formed sequences are read as U+FFFD).
std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr);
// Fails when the base itself fails to parse.
std::optional<Url> parse_url(std::string_view input, std::string_view base_text);

struct UserInfo {
    std::string username;
    std::optional<std::string> password;  // absent when empty
};
UserInfo url_userinfo(const Url& url);

}  // namespace kurl
