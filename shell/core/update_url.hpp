#pragma once
// Which URLs the updater may fetch: HTTPS anywhere, plain HTTP only to this machine.
#include <string_view>

#include "shell/result.hpp"
#include "url/url.hpp"

namespace shell::detail {

bool is_loopback_host(const kurl::Url& url);
Result<kurl::Url> parse_update_url(std::string_view text);

}  // namespace shell::detail
