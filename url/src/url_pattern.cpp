// Building URL patterns from their inputs, and matching URLs against them.
#include "url/url_pattern.hpp"

#include <utility>

#include "url_pattern_canonicalize.hpp"
#include "url_pattern_component.hpp"
#include "url_pattern_constructor.hpp"
#include "url_pattern_error.hpp"
#include "url_pattern_init.hpp"
#include "utf8.hpp"

namespace kurl {

using detail::InitType;
using detail::PatternError;
using detail::PatternOptions;
using detail::UrlPatternComponent;

namespace {

// Indexes the parallel arrays below. fields(), values_of() and the outputs in match_values all
// list the components in this same order.
enum Component { kProtocol, kUsername, kPassword, kHostname, kPort, kPathname, kSearch, kHash };
constexpr std::size_t kComponentCount = 8;
using Values = std::array<std::string, kComponentCount>;

// Returns pointers into init, valid only while init lives. Callers read or write every component
// through them.
std::array<std::optional<std::string>*, kComponentCount> fields(UrlPatternInit& init) {
    return {&init.protocol, &init.username, &init.password, &init.hostname,
            &init.port,     &init.pathname, &init.search,   &init.hash};
}

// Strings from outside are treated like USVStrings: ill-formed UTF-8 becomes U+FFFD.
UrlPatternInit well_formed(UrlPatternInit init) {
    // Absent fields stay absent, so later steps can still tell missing from empty.
    for (auto* field : fields(init)) {
        if (*field) *field = detail::to_valid_utf8(**field);
    }
    if (init.base_url) init.base_url = detail::to_valid_utf8(*init.base_url);
    return init;
}

bool is_ipv6_hostname_pattern(std::string_view input) {
    if (input.size() < 2) return false;
    // A '[' at the start, or right after '{' or an escaping '\\', marks an IPv6 literal. A lone
    // "[" fails the size check and is treated as an ordinary hostname.
    return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

std::shared_ptr<const UrlPatternComponent> build(const std::string& input,
                                                 const detail::EncodingCallback& encode,
                                                 const PatternOptions& options) {
    // compile_component may throw PatternError, which create catches and returns as a failure.
    return std::make_shared<const UrlPatternComponent>(
        detail::compile_component(input, encode, options));
}

Values values_of(const Url& url) {
    // A missing query or fragment becomes "", so it matches exactly as an empty one would.
    return {url.scheme(), url.username(), url.password(),           url.hostname(),
            url.port(),   url.pathname(), url.query().value_or(""), url.fragment().value_or("")};
}

template <class Components>
std::optional<UrlPatternResult> match_values(const Components& components, const Values& values,
                                             std::vector<UrlPatternInput> inputs) {
    // Groups from exec come in the order of group_names. Any component that fails to match ends
    // with nullopt, and a MatchTimeout from exec propagates to the caller.
    UrlPatternResult result;
    result.inputs = std::move(inputs);
    UrlPatternComponentResult* outputs[kComponentCount] = {
        &result.protocol, &result.username, &result.password, &result.hostname,
        &result.port,     &result.pathname, &result.search,   &result.hash};
    for (std::size_t i = 0; i < kComponentCount; ++i) {
        const UrlPatternComponent& component = *components[i];
        auto groups = component.matcher.exec(values[i]);
        if (!groups) return std::nullopt;
        outputs[i]->input = values[i];
        for (std::size_t g = 0; g < component.group_names.size(); ++g) {
            outputs[i]->groups[component.group_names[g]] = std::move((*groups)[g]);
        }
    }
    return result;
}

using MatchOutcome = Result<std::optional<UrlPatternResult>>;

// In the shown code try_exec fails only on a timeout, which this turns into no match.
std::optional<UrlPatternResult> no_match_on_error(MatchOutcome outcome) {
    if (!outcome) return std::nullopt;
    return std::move(outcome).value();
}

}  // namespace

Result<UrlPattern> UrlPattern::create(const UrlPatternInit& init, UrlPatternOptions options) {
    try {
        // Processing may throw PatternError, which is caught below together with errors from
        // compiling.
        UrlPatternInit processed = detail::process_init(well_formed(init), InitType::Pattern);
        for (auto* field : fields(processed)) {
            // An unspecified component matches anything. Every field is set after this loop, so
            // the dereferences below are valid.
            if (!*field) *field = "*";
        }
        // Example: protocol "https" with port "443" gives port "", the canonical form for a
        // default port. A protocol of "*" is not a special scheme, so it skips this step.
        if (is_special_scheme(*processed.protocol) && default_port(*processed.protocol) &&
            *processed.port == std::to_string(*default_port(*processed.protocol))) {
            processed.port = "";
        }

        // ignore_case reaches only pathname, search and hash. Protocol, username, password and
        // port always use the plain options, and hostname uses its own.
        const PatternOptions plain = detail::default_pattern_options();
        PatternOptions with_case = plain;
        with_case.ignore_case = options.ignore_case;
        Components c;
        c[kProtocol] = build(*processed.protocol, detail::canonicalize_protocol, plain);
        c[kUsername] = build(*processed.username, detail::canonicalize_username, plain);
        c[kPassword] = build(*processed.password, detail::canonicalize_password, plain);
        c[kHostname] = is_ipv6_hostname_pattern(*processed.hostname)
                           ? build(*processed.hostname, detail::canonicalize_ipv6_hostname,
                                   detail::hostname_pattern_options())
                           : build(*processed.hostname, detail::canonicalize_hostname,
                                   detail::hostname_pattern_options());
        // The lambda lets the callback pass only the value, leaving canonicalize_port's protocol
        // argument at its default.
        c[kPort] = build(
            *processed.port, [](std::string_view v) { return detail::canonicalize_port(v); },
            plain);
        // If the compiled protocol pattern matches a special scheme, pathnames are canonicalised
        // as hierarchical paths; otherwise they are canonicalised as opaque paths.
        if (detail::matches_special_scheme(*c[kProtocol])) {
            PatternOptions path = detail::pathname_pattern_options();
            path.ignore_case = options.ignore_case;
            c[kPathname] = build(*processed.pathname, detail::canonicalize_pathname, path);
        } else {
            c[kPathname] =
                build(*processed.pathname, detail::canonicalize_opaque_pathname, with_case);
        }
        c[kSearch] = build(*processed.search, detail::canonicalize_search, with_case);
        c[kHash] = build(*processed.hash, detail::canonicalize_hash, with_case);
        return UrlPattern(std::move(c));
    } catch (const PatternError& error) {
        return Result<UrlPattern>::failure(error.message);
    }
}

Result<UrlPattern> UrlPattern::compile(std::string_view pattern,
                                       std::optional<std::string_view> base_url,
                                       UrlPatternOptions options) {
    UrlPatternInit init;
    try {
        // Errors from parsing the constructor string come back as failures, the same way create
        // reports its own.
        init = detail::parse_constructor_string(detail::to_valid_utf8(pattern));
    } catch (const PatternError& error) {
        return Result<UrlPattern>::failure(error.message);
    }
    // A string with no protocol is relative and can only be resolved against base_url.
    if (!base_url && !init.protocol) {
        return Result<UrlPattern>::failure("a relative pattern needs a base URL");
    }
    if (base_url) init.base_url = std::string(*base_url);
    return create(init, options);
}

Result<UrlPattern> UrlPattern::compile(const UrlPatternInit& init, UrlPatternOptions options) {
    return create(init, options);
}

Result<std::optional<UrlPatternResult>> UrlPattern::try_exec(
    std::string_view url, std::optional<std::string_view> base_url) const {
    // inputs records what the caller passed, including the base, for the result.
    std::vector<UrlPatternInput> inputs{std::string(url)};
    std::optional<Url> parsed;
    if (base_url) {
        inputs.emplace_back(std::string(*base_url));
        parsed = parse_url(url, *base_url);
    } else {
        parsed = parse_url(url);
    }
    // An unparsable URL is a successful outcome with no match, not a failure.
    if (!parsed) return MatchOutcome(std::nullopt);
    try {
        return match_values(components_, values_of(*parsed), std::move(inputs));
    } catch (const detail::MatchTimeout& timeout) {
        return MatchOutcome::failure(timeout.message);
    }
}

Result<std::optional<UrlPatternResult>> UrlPattern::try_exec(const UrlPatternInit& input) const {
    UrlPatternInit processed;
    try {
        processed = detail::process_init(well_formed(input), InitType::Url);
    } catch (const PatternError&) {
        return MatchOutcome(std::nullopt);  // components that cannot be canonicalised match nothing
    }
    Values values;
    auto processed_fields = fields(processed);
    // Every field is dereferenced here, so process_init must leave all eight set for
    // InitType::Url. Each field is moved out because processed is not used again.
    for (std::size_t i = 0; i < kComponentCount; ++i) values[i] = std::move(**processed_fields[i]);
    try {
        // The result's inputs hold the init as given, not the processed one.
        return match_values(components_, values, {input});
    } catch (const detail::MatchTimeout& timeout) {
        return MatchOutcome::failure(timeout.message);
    }
}

std::optional<UrlPatternResult> UrlPattern::exec(std::string_view url,
                                                 std::optional<std::string_view> base_url) const {
    return no_match_on_error(try_exec(url, base_url));
}

std::optional<UrlPatternResult> UrlPattern::exec(const UrlPatternInit& input) const {
    return no_match_on_error(try_exec(input));
}

std::optional<UrlPatternResult> UrlPattern::exec(const Url& url) const {
    try {
        // The URL's href is recorded as the input, and a timeout is reported as no match.
        return match_values(components_, values_of(url), {url.href()});
    } catch (const detail::MatchTimeout&) {
        return std::nullopt;
    }
}

bool UrlPattern::test(std::string_view url, std::optional<std::string_view> base_url) const {
    // Uses matches() rather than exec, so no result or group strings are built.
    std::optional<Url> parsed = base_url ? parse_url(url, *base_url) : parse_url(url);
    return parsed && matches(*parsed);
}

bool UrlPattern::test(const UrlPatternInit& input) const {
    return exec(input).has_value();
}

bool UrlPattern::matches(const Url& url) const {
    // A component whose matcher is a full wildcard is accepted without computing its value. A
    // timeout counts as no match.
    auto ok = [&](Component i, const auto& value_of) {
        const auto& matcher = components_[i]->matcher;
        try {
            return matcher.is_full_wildcard() || matcher.test(value_of());
        } catch (const detail::MatchTimeout&) {
            return false;
        }
    };
    // Static, so the references returned for an absent query or fragment stay valid after the
    // lambda returns.
    static const std::string kNone;
    const UrlRecord& r = url.record();
    // Short-circuits in component order, so the first failing component ends the check. Scheme,
    // username, password, query and fragment are read straight from the record, while hostname,
    // port and pathname are serialised first.
    return ok(kProtocol, [&]() -> const std::string& { return r.scheme; }) &&
           ok(kUsername, [&]() -> const std::string& { return r.username; }) &&
           ok(kPassword, [&]() -> const std::string& { return r.password; }) &&
           ok(kHostname, [&] { return url.hostname(); }) && ok(kPort, [&] { return url.port(); }) &&
           ok(kPathname, [&] { return url.pathname(); }) &&
           ok(kSearch, [&]() -> const std::string& { return r.query ? *r.query : kNone; }) &&
           ok(kHash, [&]() -> const std::string& { return r.fragment ? *r.fragment : kNone; });
}

const std::string& UrlPattern::protocol() const {
    // Each accessor returns the pattern string stored in that component.
    return components_[kProtocol]->pattern;
}
const std::string& UrlPattern::username() const {
    return components_[kUsername]->pattern;
}
const std::string& UrlPattern::password() const {
    return components_[kPassword]->pattern;
}
const std::string& UrlPattern::hostname() const {
    return components_[kHostname]->pattern;
}
const std::string& UrlPattern::port() const {
    return components_[kPort]->pattern;
}
const std::string& UrlPattern::pathname() const {
    return components_[kPathname]->pattern;
}
const std::string& UrlPattern::search() const {
    return components_[kSearch]->pattern;
}
const std::string& UrlPattern::hash() const {
    return components_[kHash]->pattern;
}

bool UrlPattern::has_regexp_groups() const {
    // True as soon as any component reports a regexp group.
    for (const auto& component : components_) {
        if (component->has_regexp_groups) return true;
    }
    return false;
}

}  // namespace kurl
