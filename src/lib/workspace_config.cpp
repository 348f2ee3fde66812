/*
 * Picks the workspace origin from the environment and checks it. KESTRO_DASHBOARD_URL takes
 * precedence over KESTRO_ENV, which names a built-in origin and defaults to production.
 * resolve_workspace_url turns any refusal into a quoted message and exit code 101.
 */
#include "lib/workspace_config.hpp"

#include <optional>
#include <string_view>

#include "shell/os.hpp"
#include "url/origin.hpp"

namespace kestro_lib {

namespace {

std::optional<std::string> builtin_origin(std::string_view env) {
    // Only these four names have a built-in origin; anything else, "staging" included, gives none.
    if (env == "development" || env == "dev") return std::string(kDevelopmentOrigin);
    if (env == "production" || env == "prod") return std::string(kProductionOrigin);
    return std::nullopt;
}

bool is_local_host(const kurl::Url& url) {
    // The serialised host, so every spelling the parser normalises to loopback counts.
    const std::string hostname = url.hostname();
    // Compared with brackets, because the serialised IPv6 host includes them.
    return hostname == "localhost" || hostname == "127.0.0.1" || hostname == "[::1]";
}

bool is_valid_origin(const kurl::Url& url) {
    if (!url.has_host()) return false;
    const std::string& scheme = url.scheme();
    // Plain http is allowed only for loopback hosts; every other host needs https.
    if (!(scheme == "https" || (scheme == "http" && is_local_host(url)))) return false;
    const kurl::UserInfo info = kurl::url_userinfo(url);
    if (!info.username.empty() || info.password.has_value()) return false;
    // The path must be exactly "/", and a query or fragment fails even when empty, because
    // has_value is what is checked.
    if (url.has_opaque_path() || url.pathname() != "/") return false;
    return !url.query().has_value() && !url.fragment().has_value();
}

}  // namespace

std::variant<std::string, WorkspaceConfigError> check_workspace_url() {
    const auto env = shell::read_env_var("KESTRO_ENV");
    const auto dashboard = shell::read_env_var("KESTRO_DASHBOARD_URL");

    std::string candidate;
    if (dashboard) {
        candidate = *dashboard;
    } else {
        const std::string chosen = env.value_or("production");
        auto origin = builtin_origin(chosen);
        if (!origin) {
            // "staging" has no built-in origin, so it gets its own reason, which asks for a URL.
            return WorkspaceConfigError{chosen == "staging" ? kReasonStagingNeedsUrl
                                                            : kReasonUnknownEnv};
        }
        candidate = *origin;
    }

    const auto url = kurl::parse_url(candidate);
    if (!url) return WorkspaceConfigError{kReasonInvalidUrl};
    if (!is_valid_origin(*url)) return WorkspaceConfigError{kReasonNotHttpsOrigin};

    std::string text = url->href();
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

std::string workspace_config_fatal_message(const std::string& reason) {
    // Only quotes and backslashes are escaped: reason a"b gives "a\"b".
    std::string quoted = "\"";
    for (char c : reason) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return "Invalid Kestro desktop workspace configuration: " + quoted;
}

std::string resolve_workspace_url() {
    auto result = check_workspace_url();
    if (auto* error = std::get_if<WorkspaceConfigError>(&result)) {
        shell::print_error_line(workspace_config_fatal_message(error->reason));
        shell::exit_process(101);
    }
    return std::get<std::string>(std::move(result));
}

bool is_same_origin(const kurl::Url& a, const kurl::Url& b) {
    // Compares the two URLs' origins, not their full text.
    return kurl::same_origin(kurl::url_origin(a), kurl::url_origin(b));
}

}  // namespace kestro_lib
