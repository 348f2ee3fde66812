#pragma once
// Links the program was opened with, and "deep-link://new-url" for later ones.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "url/url.hpp"

namespace shell {

inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

std::shared_ptr<Plugin> make_deep_link_plugin();
// The links of the launch; none when there were none.
Result<std::optional<std::vector<kurl::Url>>> get_current_deep_links(const ShellApp& app);
// The URL schemes the application answers to, from the "deep-link" plugin settings
// ({"desktop": {"schemes": [...]}}); empty when none are configured.
std::vector<std::string> deep_link_schemes(const ShellApp& app);

}  // namespace shell
