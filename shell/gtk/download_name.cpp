/*
 * Reduces a suggested download name to one path component and finds a path for it that does not
 * clash with an existing file. Existence is probed through the caller's function.
 */
#include "download_name.hpp"

namespace shell::gtk {

namespace {

constexpr std::size_t kMaxNameBytes = 200;  // well under NAME_MAX, leaves room for " (n)"

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// Cuts at a byte limit without splitting a UTF-8 sequence.
std::string truncate_utf8(std::string s, std::size_t max) {
    if (s.size() <= max) return s;
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
    return s;
}

}  // namespace

std::string sanitize_file_name(std::string_view suggested) {
    // Only the last component counts: "a/b/../c.txt" names "c.txt".
    auto slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);

    std::string name;
    for (char c : suggested) {
        if (is_control(static_cast<unsigned char>(c))) continue;
        name.push_back(c);
    }
    // Leading dots and spaces go, then trailing ones: "..secret. " becomes "secret", while " . "
    // becomes empty and falls back to "download".
    auto first = name.find_first_not_of(". ");
    name = first == std::string::npos ? std::string() : name.substr(first);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    name = truncate_utf8(std::move(name), kMaxNameBytes);
    if (name.empty()) return "download";
    return name;
}

std::filesystem::path unique_destination(
    const std::filesystem::path& dir, const std::string& name,
    const std::function<bool(const std::filesystem::path&)>& exists) {
    auto candidate = dir / name;
    if (!exists(candidate)) return candidate;

    // "archive.tar.gz" keeps its whole suffix: "archive (1).tar.gz".
    std::string stem = name;
    std::string ext;
    // The split is at the first dot, so everything from there on stays as the suffix. A name with
    // no dot gets the counter at its end, for example "report (1)".
    auto dot = name.find('.');
    if (dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    // Counts up until exists reports a free path; there is no upper bound on n.
    for (unsigned n = 1;; ++n) {
        candidate = dir / (stem + " (" + std::to_string(n) + ")" + ext);
        if (!exists(candidate)) return candidate;
    }
}

}  // namespace shell::gtk
