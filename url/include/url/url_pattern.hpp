#pragma once

// URL patterns as the WHATWG URL Pattern standard defines them: a pattern string per URL component
// ("/books/:id(\\d+)", "*.example.com", ...), compiled once and matched against URLs.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "url/result.hpp"
#include "url/url.hpp"

namespace kurl {

// Components left out are wildcards when compiling and empty when matching. `base_url` supplies
// the components that the init does not give.
struct UrlPatternInit {
    std::optional<std::string> protocol;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;
    std::optional<std::string> base_url;

    friend bool operator==(const UrlPatternInit&, const UrlPatternInit&) = default;
};

struct UrlPatternOptions {
    bool ignore_case = false;
};

// A URL string or a set of components; what exec() reports back as its inputs.
using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

struct UrlPatternComponentResult {
    std::string input;
    // Group name (numbered from "0" when unnamed) to the matched text; nullopt for a group that
    // took no part in the match, such as an optional one that was skipped.
    std::map<std::string, std::optional<std::string>> groups;
};

struct UrlPatternResult {
    std::vector<UrlPatternInput> inputs;
    UrlPatternComponentResult protocol;
    UrlPatternComponentResult username;
    UrlPatternComponentResult password;
    UrlPatternComponentResult hostname;
    UrlPatternComponentResult port;
    UrlPatternComponentResult pathname;
    UrlPatternComponentResult search;
    UrlPatternComponentResult hash;
};

namespace detail {
struct UrlPatternComponent;
}

// Immutable and cheap to copy (compiled regular expressions are shared); safe to match from
// several threads at once.
class UrlPattern {
  public:
    // The constructor-string form, e.g. "https://*.example.com/books/:id". Without a base URL the
    // string must name a protocol.
    static Result<UrlPattern> compile(std::string_view pattern,
                                      std::optional<std::string_view> base_url = std::nullopt,
                                      UrlPatternOptions options = {});
    static Result<UrlPattern> compile(const UrlPatternInit& init, UrlPatternOptions options = {});

    // A URL string that fails to parse, or an init whose components fail to canonicalise, does
    // not match. An init input carries its base URL inside, as `base_url`.
    //
    // Every regular expression run has a time limit, so these always return. Running past it
    // counts as no match here, which is what an access check wants; try_exec() reports it as an
    // error instead.
    bool test(std::string_view url, std::optional<std::string_view> base_url = std::nullopt) const;
    bool test(const UrlPatternInit& input) const;
    std::optional<UrlPatternResult> exec(
        std::string_view url, std::optional<std::string_view> base_url = std::nullopt) const;
    std::optional<UrlPatternResult> exec(const UrlPatternInit& input) const;

    // exec() with a regular expression that ran past its time limit told apart from no match.
    Result<std::optional<UrlPatternResult>> try_exec(
        std::string_view url, std::optional<std::string_view> base_url = std::nullopt) const;
    Result<std::optional<UrlPatternResult>> try_exec(const UrlPatternInit& input) const;

    // An already parsed URL: no re-parsing and, for wildcard or fixed-text components, no regular
    // expression runs. Meant for hot paths.
    bool matches(const Url& url) const;
    std::optional<UrlPatternResult> exec(const Url& url) const;

    // The normalised pattern string of each component.
    const std::string& protocol() const;
    const std::string& username() const;
    const std::string& password() const;
    const std::string& hostname() const;
    const std::string& port() const;
    const std::string& pathname() const;
    const std::string& search() const;
    const std::string& hash() const;

    // Whether any component uses a custom regular expression such as "(\\d+)".
    bool has_regexp_groups() const;

  private:
    using Components = std::array<std::shared_ptr<const detail::UrlPatternComponent>, 8>;
    explicit UrlPattern(Components components) : components_(std::move(components)) {}
    static Result<UrlPattern> create(const UrlPatternInit& init, UrlPatternOptions options);

    Components components_;
};

}  // namespace kurl
