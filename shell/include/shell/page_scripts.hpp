#pragma once
// The shell's page scripts, injected into the top frame of every web view at document start.
#include <vector>

#include "shell/config.hpp"

namespace shell {

// In injection order: the core script (window.kestroDesktop) first, then the plugin scripts.
std::vector<PageScript> default_page_scripts();

}  // namespace shell
