#pragma once
// Assembles the application context handed to the shell.
#include <map>
#include <string>
#include <vector>

#include "shell/config.hpp"

namespace kestro_lib {

// Embedded page assets: the program ships no pages of its own, so this is always empty.
struct AssetTable {
    std::map<std::string, std::vector<unsigned char>> assets;
    std::vector<std::string> global_hashes;
    std::map<std::string, std::vector<std::string>> page_hashes;
};

shell::ApplicationContext build_context(AssetTable assets);

}  // namespace kestro_lib
