#include "context/access_grant.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "lib/workspace_config.hpp"
#include "url/glob.hpp"
#include "url/remote_url_pattern.hpp"

namespace kestro_lib {

namespace {

// The grant in source form: the permissions it names, by command set.
struct GrantedSet {
    const char* set;  // command-set name as pages write it ("window", not "core:window")
    std::vector<const char*> commands;
};

// Each command here becomes its own allowed-command entry with all three grants, so adding a name
// grants it to every origin and both windows at once.
const GrantedSet kGranted[] = {
    {"dialog", {"save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"fs", {"open", "write"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"window",
     {"close", "get_all_windows", "hide", "internal_toggle_maximize", "is_maximized", "minimize",
      "set_focus", "start_dragging", "toggle_maximize", "unmaximize"}},
};

// Each label is compiled as a glob pattern and appended to the window list of every grant.
const char* const kWindows[] = {"main", "search"};

// Throws with the pattern text and the parser's message, rather than returning an error.
kurl::GlobPattern glob(const char* text) {
    auto p = kurl::parse_glob_pattern(text);
    if (!p)
        throw std::runtime_error("invalid window label pattern " + std::string(text) + ": " +
                                 p.error());
    return std::move(p).value();
}

// The source text is kept next to the compiled pattern inside the Remote origin.
shell::ExecutionOrigin remote(const std::string& source) {
    auto p = kurl::parse_remote_url_pattern(source);
    if (!p) throw std::runtime_error("invalid remote URL pattern " + source + ": " + p.error());
    return shell::ExecutionOrigin{shell::ExecutionOrigin::Remote{std::move(p).value(), source}};
}

// The order is local, then development, then production; all three start with empty members that
// the loop below fills with the window patterns.
std::vector<shell::CommandGrant> grants() {
    const std::string remotes[] = {std::string(kDevelopmentOrigin) + "/**",
                                   std::string(kProductionOrigin) + "/**"};
    std::vector<shell::CommandGrant> out;
    out.push_back({shell::ExecutionOrigin{shell::ExecutionOrigin::Local{}}, {}, {}, {}});
    for (const auto& source : remotes) out.push_back({remote(source), {}, {}, {}});
    for (auto& grant : out) {
        for (const char* label : kWindows) grant.windows.push_back(glob(label));
    }
    return out;
}

}  // namespace

shell::ResolvedAccessTable build_access_table() {
    shell::ResolvedAccessTable table;
    table.app_command_check = false;
    for (const auto& granted : kGranted) {
        for (const char* command : granted.commands) {
            // Every grant compiles its own patterns.
            table.allowed_commands.emplace(std::string("plugin:") + granted.set + "|" + command,
                                           grants());
        }
    }
    table.global_scopes.emplace("fs", shell::Scope{});
    // The opener scope gets the same four URL patterns as the manifest's allow-default-urls
    // permission in its first list, and an empty second list.
    table.global_scopes.emplace("opener", shell::Scope{{{{"url", "mailto:*"}},
                                                        {{"url", "tel:*"}},
                                                        {{"url", "http://*"}},
                                                        {{"url", "https://*"}}},
                                                       {}});
    return table;
}

}  // namespace kestro_lib
