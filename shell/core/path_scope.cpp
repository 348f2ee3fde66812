// Path patterns of the file-access scope.
#include "path_scope.hpp"

#include <fnmatch.h>

#include <array>
#include <utility>

namespace shell::detail {

namespace {

// Variable names a scope entry may begin with, mapped to base directories. Both LOG and APPLOG
// give the app log directory. Lookup is a linear scan by exact, case-sensitive name.
constexpr std::array<std::pair<std::string_view, BaseDirectory>, 24> kVariables = {{
    {"APPCACHE", BaseDirectory::AppCache}, {"APPCONFIG", BaseDirectory::AppConfig},
    {"APPDATA", BaseDirectory::AppData},   {"APPLOCALDATA", BaseDirectory::AppLocalData},
    {"APPLOG", BaseDirectory::AppLog},     {"AUDIO", BaseDirectory::Audio},
    {"CACHE", BaseDirectory::Cache},       {"CONFIG", BaseDirectory::Config},
    {"DATA", BaseDirectory::Data},         {"DESKTOP", BaseDirectory::Desktop},
    {"DOCUMENT", BaseDirectory::Document}, {"DOWNLOAD", BaseDirectory::Download},
    {"EXE", BaseDirectory::Executable},    {"FONT", BaseDirectory::Font},
    {"HOME", BaseDirectory::Home},         {"LOCALDATA", BaseDirectory::LocalData},
    {"LOG", BaseDirectory::AppLog},        {"PICTURE", BaseDirectory::Picture},
    {"PUBLIC", BaseDirectory::Public},     {"RESOURCE", BaseDirectory::Resource},
    {"RUNTIME", BaseDirectory::Runtime},   {"TEMP", BaseDirectory::Temp},
    {"TEMPLATE", BaseDirectory::Template}, {"VIDEO", BaseDirectory::Video},
}};

// A folder's name taken literally inside a pattern.
std::string escape_pattern(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Backslash escaping works because fnmatch is called without FNM_NOESCAPE, so a directory
        // whose name holds brackets or stars is matched character for character.
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The entry as an absolute pattern with its variable replaced; none when it cannot be one.
std::optional<std::string> expand(const nlohmann::json& entry, const DirectoryLookup& directories) {
    const nlohmann::json* text = &entry;
    if (entry.is_object()) {
        const auto it = entry.find("path");
        if (it == entry.end()) return std::nullopt;
        text = &*it;
    }
    if (!text->is_string()) return std::nullopt;
    std::string_view pattern = text->get_ref<const std::string&>();
    std::string prefix;
    if (pattern.starts_with('$')) {
        const auto end = pattern.find('/');
        const auto name = pattern.substr(1, end == std::string_view::npos ? end : end - 1);
        const auto dir = scope_variable(name);
        if (!dir) return std::nullopt;
        auto found = directories(*dir);
        if (!found || !path_is_absolute(*found)) return std::nullopt;
        prefix = escape_pattern(path_normalize(*found));
        pattern.remove_prefix(end == std::string_view::npos ? pattern.size() : end);
    }
    std::string full = prefix + std::string(pattern);
    // An entry without a variable must already be absolute; a relative one is refused rather than
    // resolved against anything.
    if (!path_is_absolute(full)) return std::nullopt;
    return full;
}

// Empty pieces are dropped, so repeated, leading and trailing slashes do not count: "//a/b/" gives
// a and b.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < path.size()) {
        auto end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        if (end > pos) out.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// Components hold no slash, so * and ? cannot cross into another one. With flags 0 a * also
// matches a leading dot, so hidden names are not excluded.
bool component_matches(std::string_view pattern, std::string_view name) {
    const std::string p(pattern), n(name);
    return fnmatch(p.c_str(), n.c_str(), 0) == 0;
}

bool match_from(const std::vector<std::string_view>& pattern, std::size_t pi,
                const std::vector<std::string_view>& path, std::size_t si) {
    if (pi == pattern.size()) return si == path.size();
    if (pattern[pi] == "**") {
        for (std::size_t k = si; k <= path.size(); ++k) {
            if (match_from(pattern, pi + 1, path, k)) return true;
        }
        return false;
    }
    return si < path.size() && component_matches(pattern[pi], path[si]) &&
           match_from(pattern, pi + 1, path, si + 1);
}

}  // namespace

std::optional<BaseDirectory> scope_variable(std::string_view name) {
    for (const auto& [text, dir] : kVariables) {
        if (text == name) return dir;
    }
    return std::nullopt;
}

bool path_pattern_matches(std::string_view pattern, std::string_view path) {
    if (!path_is_absolute(pattern) || !path_is_absolute(path)) return false;
    return match_from(components(pattern), 0, components(path), 0);
}

Result<PathScope> PathScope::compile(const Scope& scope, const DirectoryLookup& directories) {
    PathScope out;
    for (const auto& entry : scope.deny) {
        auto pattern = expand(entry, directories);
        if (!pattern) return make_error("the file-access scope has a deny entry it cannot use");
        out.deny_.push_back(std::move(*pattern));
    }
    for (const auto& entry : scope.allow) {
        if (auto pattern = expand(entry, directories)) out.allow_.push_back(std::move(*pattern));
    }
    return out;
}

// Deny patterns are tried before allow patterns, so a path both match is refused; an empty allow
// list refuses everything.
bool PathScope::admits(std::string_view path) const {
    for (const auto& p : deny_) {
        if (path_pattern_matches(p, path)) return false;
    }
    for (const auto& p : allow_) {
        if (path_pattern_matches(p, path)) return true;
    }
    return false;
}

}  // namespace shell::detail
