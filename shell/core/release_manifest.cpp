/*
 * Reads an update release manifest from JSON and supplies the values used to pick and fetch a
 * package: the running platform and architecture, and an endpoint template with them filled in.
 * The manifest needs a string version, which may carry a leading v. notes and pub_date are
 * optional text. Each platforms entry must give a url and a signature, and the first bad entry
 * fails the whole manifest.
 */
#include "release_manifest.hpp"

#include <sys/utsname.h>

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

namespace shell::detail {

namespace {

// A missing or null field gives empty text rather than an error; only a present non-string value
// fails.
Result<std::string> optional_text(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::string();
    if (!it->is_string()) return make_error(std::string("release ") + key + " must be a string");
    return it->get<std::string>();
}

Result<ReleasePackage> read_package(const std::string& key, const nlohmann::json& entry) {
    if (!entry.is_object()) return make_error("release platform " + key + " must be an object");
    const auto url = entry.find("url");
    const auto signature = entry.find("signature");
    if (url == entry.end() || !url->is_string() || signature == entry.end() ||
        !signature->is_string()) {
        return make_error("release platform " + key + " needs a url and a signature");
    }
    return ReleasePackage{url->get<std::string>(), signature->get<std::string>()};
}

}  // namespace

// Only one leading lowercase v is dropped: "v1.2.0" parses as "1.2.0".
Result<Version> parse_release_version(std::string_view text) {
    if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
    return parse_version(text);
}

Result<ReleaseManifest> parse_release_manifest(std::string_view json_text) {
    // Parsing with exceptions off turns malformed JSON into a discarded value, which is checked
    // next.
    const auto json = nlohmann::json::parse(json_text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return make_error("the release is not a JSON object");
    ReleaseManifest manifest;
    const auto version = json.find("version");
    if (version == json.end() || !version->is_string()) {
        return make_error("the release has no version");
    }
    // The text is kept as written, including any v, alongside the parsed version.
    manifest.version_text = version->get<std::string>();
    auto parsed = parse_release_version(manifest.version_text);
    if (!parsed) return make_error("the release version is invalid: " + manifest.version_text);
    manifest.version = std::move(parsed.value());

    auto notes = optional_text(json, "notes");
    if (!notes) return notes.error();
    manifest.notes = std::move(notes.value());
    auto date = optional_text(json, "pub_date");
    if (!date) return date.error();
    manifest.pub_date = std::move(date.value());

    if (const auto platforms = json.find("platforms"); platforms != json.end()) {
        if (!platforms->is_object()) return make_error("release platforms must be an object");
        for (const auto& [key, entry] : platforms->items()) {
            auto package = read_package(key, entry);
            if (!package) return package.error();
            manifest.platforms.emplace(key, std::move(package.value()));
        }
    }
    return manifest;
}

std::string platform_target() {
    return "linux";
}

// Chosen at compile time from the target macros. Other architectures ask uname at run time and
// fall back to "unknown".
std::string platform_arch() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "i686";
#elif defined(__arm__)
    return "armv7";
#else
    utsname name{};
    return uname(&name) == 0 ? name.machine : "unknown";
#endif
}

// Scans left to right and replaces each placeholder once. Inserted values are not rescanned, and
// other braces are copied as they are. Example: "/{{target}}-{{arch}}" with linux and x86_64 gives
// "/linux-x86_64".
std::string expand_endpoint(std::string_view endpoint, std::string_view target,
                            std::string_view arch, std::string_view current_version) {
    const std::array<std::pair<std::string_view, std::string_view>, 3> values{{
        {"{{target}}", target},
        {"{{arch}}", arch},
        {"{{current_version}}", current_version},
    }};
    std::string out;
    std::size_t i = 0;
    while (i < endpoint.size()) {
        bool replaced = false;
        for (const auto& [name, value] : values) {
            if (endpoint.substr(i, name.size()) == name) {
                out += value;
                i += name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += endpoint[i++];
    }
    return out;
}

}  // namespace shell::detail
