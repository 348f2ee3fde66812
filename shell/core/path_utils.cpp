// POSIX path text utilities: lexical only, so that what a page gets back never depends on what
// happens to exist on disk.
#include <string>
#include <string_view>
#include <vector>

#include "shell/path.hpp"

namespace shell {

namespace {

// Stops at one character, so a lone "/" stays the root instead of becoming empty.
std::string_view strip_trailing_slashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// The last component and where it starts; an empty name for "/" and "".
std::pair<std::string_view, std::size_t> last_component(std::string_view path) {
    path = strip_trailing_slashes(path);
    if (path == "/") return {{}, 0};
    const auto slash = path.rfind('/');
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    return {path.substr(start), start};
}

bool is_special(std::string_view name) {
    return name.empty() || name == "." || name == "..";
}

}  // namespace

// Example: "/a/b.txt/" with ext ".txt" gives "b". The suffix is stripped only when the name is
// longer than it, so ".txt" stays ".txt". "/", "", "." and ".." have no name.
std::optional<std::string> path_basename(std::string_view path, std::string_view ext) {
    auto [name, start] = last_component(path);
    (void)start;
    if (is_special(name)) return std::nullopt;
    if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext)) {
        name.remove_suffix(ext.size());
    }
    return std::string(name);
}

// Examples: "/a/b/" gives "/a" and "b" gives ".". "/b" gives "/" because stripping slashes stops
// at the root.
std::optional<std::string> path_dirname(std::string_view path) {
    const auto trimmed = strip_trailing_slashes(path);
    if (trimmed.empty() || trimmed == "/") return std::nullopt;
    auto [name, start] = last_component(trimmed);
    (void)name;
    if (start == 0) return std::string(".");
    auto parent = trimmed.substr(0, start);
    parent = strip_trailing_slashes(parent);
    return std::string(parent);
}

// Only the part after the last dot counts: "x.tar.gz" gives "gz".
std::optional<std::string> path_extname(std::string_view path) {
    const auto [name, start] = last_component(path);
    (void)start;
    if (is_special(name)) return std::nullopt;
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return std::string(name.substr(dot + 1));
}

bool path_is_absolute(std::string_view path) {
    return path.starts_with('/');
}

// Looping while pos <= size visits the piece after the last slash. A ".." pops a kept name. With
// none to pop, it is dropped at the root of an absolute path and kept in a relative one. Example:
// "a/../../b" gives "../b". An empty result becomes ".".
std::string path_normalize(std::string_view path) {
    const bool absolute = path_is_absolute(path);
    std::vector<std::string_view> kept;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        auto end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        const auto part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!absolute) {
                kept.push_back(part);
            }
            continue;
        }
        kept.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += '/';
        out += kept[i];
    }
    return out.empty() ? "." : out;
}

// Empty parts are skipped, and a later absolute part does not restart the path: ["a", "/b"] gives
// "a/b".
std::string path_join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return path_normalize(joined);
}

// Walks from the right and stops after the first absolute part: ["/x", "y", "/z", "w"] gives
// "/z/w". With no absolute part, cwd is put in front.
std::string path_resolve(const std::vector<std::string>& parts, std::string_view cwd) {
    std::vector<std::string> used;
    bool absolute = false;
    for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
        if (it->empty()) continue;
        used.insert(used.begin(), *it);
        absolute = path_is_absolute(*it);
    }
    if (!absolute) used.insert(used.begin(), std::string(cwd));
    return path_join(used);
}

}  // namespace shell
