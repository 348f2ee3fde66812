#pragma once
// Hands URLs to the system's default application.
#include <memory>
#include <string>

#include "shell/app.hpp"

namespace shell {

std::shared_ptr<Plugin> make_opener_plugin();
// The system's default application for the URL (no particular application named). Text that is
// not one plain absolute URL, or mail that would take a file along, is refused.
Status open_url_externally(const ShellApp& app, const std::string& url);

}  // namespace shell
