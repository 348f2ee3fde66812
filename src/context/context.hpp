#pragma once
// Assembles the application context handed to the shell.
#include <map>
#include <string>
#include <vector>

#include "shell/assets.hpp"
#include "shell/config.hpp"

namespace kestro_lib {

// Embedded page assets: the program ships no pages of its own, so the table is always empty.
using AssetTable = shell::AssetTable;

shell::ApplicationContext build_context(AssetTable assets);

}  // namespace kestro_lib
