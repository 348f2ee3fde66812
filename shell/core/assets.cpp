/*
 * Read-only lookups over a prebuilt asset table: get returns one asset's bytes or nothing, iter
 * lists every key with its bytes, and csp_hashes gives the hashes a page may use.
 */
#include "shell/assets.hpp"

namespace shell {

std::optional<std::vector<std::uint8_t>> Assets::get(const std::string& key) const {
    const auto it = table_.assets.find(key);
    if (it == table_.assets.end()) return std::nullopt;
    return it->second;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Assets::iter() const {
    return {table_.assets.begin(), table_.assets.end()};
}

std::vector<std::string> Assets::csp_hashes(const std::string& page) const {
    // Global hashes come first; a page with no entry of its own gets only those.
    std::vector<std::string> out = table_.global_hashes;
    if (const auto it = table_.page_hashes.find(page); it != table_.page_hashes.end()) {
        out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return out;
}

}  // namespace shell
