#pragma once
// The opener's scope: which URLs a page may hand to the system. Entries are {"url": pattern}; a
// pattern is a wildcard pattern over the whole URL text, case-sensitive, in which "*" matches any
// run of characters, "/" included. Deny entries are tested first.
#include <string_view>
#include <vector>

#include "shell/acl.hpp"
#include "url/glob.hpp"

namespace shell::detail {

class UrlScope {
  public:
    // A deny entry that does not compile refuses every URL; an allow entry that does not compile
    // allows none.
    static UrlScope compile(const Scope& scope);
    bool admits(std::string_view url) const;

  private:
    bool deny_all_ = false;
    std::vector<kurl::GlobPattern> allow_;
    std::vector<kurl::GlobPattern> deny_;
};

}  // namespace shell::detail
