#pragma once
// The capability "default", resolved: which commands the workspace pages may call, from where.
#include "shell/acl.hpp"

namespace kestro_lib {

// Throws when a pattern does not compile (that ends the context thread abnormally).
shell::ResolvedAccessTable build_access_table();

}  // namespace kestro_lib
