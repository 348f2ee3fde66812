#pragma once
// Routing of kestro://, kestro-dev:// and kestro-staging:// links into the dashboard.
#include <optional>
#include <string_view>
#include <vector>

#include "shell/app.hpp"
#include "shell/events.hpp"
#include "shell/result.hpp"
#include "url/url.hpp"

namespace kestro_lib {

// The page of the workspace that a link stands for; none when the link is not one of ours or would
// leave the workspace origin.
std::optional<kurl::Url> resolve_deep_link_url(std::string_view link,
                                               const kurl::Url& workspace_url);

// The URL "main" opens on: the last launch link that maps, else the workspace URL.
kurl::Url choose_start_url(const shell::Result<std::optional<std::vector<kurl::Url>>>& launch_links,
                           const kurl::Url& workspace_url);

// Listener of "deep-link://new-url".
void open_deep_link_urls(const shell::ShellApp& app, const shell::EventPayload& payload);

// The payload as absolute URLs; none when it is not a JSON array of valid URL strings.
std::optional<std::vector<kurl::Url>> parse_deep_link_payload(std::string_view payload);

}  // namespace kestro_lib
