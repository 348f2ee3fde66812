#pragma once
// The workspace origin: settled from KESTRO_ENV and KESTRO_DASHBOARD_URL.
#include <string>
#include <variant>

#include "url/url.hpp"

namespace kestro_lib {

// The production dashboard. The pages' access grant uses the same constant.
inline constexpr const char* kProductionOrigin = "https://app.kestro.io";
inline constexpr const char* kDevelopmentOrigin = "http://127.0.0.1:3410";

inline constexpr const char* kReasonStagingNeedsUrl =
    "Set KESTRO_DASHBOARD_URL for the staging workspace";
inline constexpr const char* kReasonUnknownEnv =
    "Unknown KESTRO_ENV; use development, staging, or production";
inline constexpr const char* kReasonInvalidUrl = "KESTRO_DASHBOARD_URL must be a valid URL";
inline constexpr const char* kReasonNotHttpsOrigin =
    "KESTRO_DASHBOARD_URL must be an HTTPS origin (HTTP is allowed only on localhost)";

struct WorkspaceConfigError {
    std::string reason;
};

// The validated origin text, or the reason the configuration is invalid. Reads the environment.
std::variant<std::string, WorkspaceConfigError> check_workspace_url();

// The validated origin text; an invalid configuration stops the program with status 101.
std::string resolve_workspace_url();

// "Invalid Kestro desktop workspace configuration: \"<reason>\"" with the reason escaped.
std::string workspace_config_fatal_message(const std::string& reason);

bool is_same_origin(const kurl::Url& a, const kurl::Url& b);

}  // namespace kestro_lib
