#pragma once
// The update service's answer: the latest release and a package per platform.
#include <map>
#include <string>
#include <string_view>

#include "shell/config.hpp"
#include "shell/result.hpp"

namespace shell::detail {

struct ReleasePackage {
    std::string url;
    std::string signature;
};

struct ReleaseManifest {
    std::string version_text;  // as published
    Version version;
    std::string notes;
    std::string pub_date;
    std::map<std::string, ReleasePackage> platforms;
};

Result<ReleaseManifest> parse_release_manifest(std::string_view json_text);

// A release version; a leading "v" is tolerated.
Result<Version> parse_release_version(std::string_view text);

// "linux-x86_64", "linux-aarch64", ...: the key of this machine's packages.
std::string platform_target();
std::string platform_arch();
inline std::string platform_key() {
    return platform_target() + "-" + platform_arch();
}

// Fills the {{target}}, {{arch}} and {{current_version}} placeholders of an endpoint.
std::string expand_endpoint(std::string_view endpoint, std::string_view target,
                            std::string_view arch, std::string_view current_version);

}  // namespace shell::detail
