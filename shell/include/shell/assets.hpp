#pragma once
// Pages and files embedded into the program, behind the asset interface the shell reads.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shell {

class ShellApp;

struct AssetTable {
    std::map<std::string, std::vector<std::uint8_t>> assets;
    std::vector<std::string> global_hashes;
    std::map<std::string, std::vector<std::string>> page_hashes;
};

class Assets {
  public:
    explicit Assets(AssetTable table) : table_(std::move(table)) {}
    void setup(const ShellApp& app) const { (void)app; }
    std::optional<std::vector<std::uint8_t>> get(const std::string& key) const;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> iter() const;
    // The script and style hashes of one page: the global ones, then the page's own.
    std::vector<std::string> csp_hashes(const std::string& page) const;

  private:
    AssetTable table_;
};

inline std::shared_ptr<const Assets> embed_assets(AssetTable table) {
    return std::make_shared<const Assets>(std::move(table));
}

}  // namespace shell
