#pragma once
// The file-access scope: which paths a page may reach. Entries are path patterns, {"path": text}
// or a bare text, that may begin with a base-directory variable ("$APPDATA/**"). In a pattern "*"
// and "?" stay within one component and a "**" component spans any number of them. Deny entries
// win over allow entries; nothing is allowed that no entry allows.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl.hpp"
#include "shell/path.hpp"
#include "shell/result.hpp"

namespace shell::detail {

using DirectoryLookup = std::function<Result<std::string>(BaseDirectory)>;

class PathScope {
  public:
    // A deny entry that cannot be understood fails the whole scope: better refuse everything than
    // let a path through that was meant to be kept out. An allow entry that cannot be understood
    // allows nothing.
    static Result<PathScope> compile(const Scope& scope, const DirectoryLookup& directories);
    // `path` must be absolute and normalised.
    bool admits(std::string_view path) const;

  private:
    std::vector<std::string> allow_;
    std::vector<std::string> deny_;
};

// The variable of a base directory as scope entries write it ("APPDATA" for $APPDATA).
std::optional<BaseDirectory> scope_variable(std::string_view name);
// One pattern against one absolute, normalised path.
bool path_pattern_matches(std::string_view pattern, std::string_view path);

}  // namespace shell::detail
