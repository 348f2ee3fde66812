#pragma once
// Where a download lands: a file name that stays inside the download folder and overwrites
// nothing.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace shell::gtk {

// The server's or page's suggested name reduced to one safe path component: no separators, no
// control characters, no leading dots; "download" when nothing usable is left.
std::string sanitize_file_name(std::string_view suggested);

// `dir / name`, or the first free "stem (n).ext" when that exists already.
std::filesystem::path unique_destination(
    const std::filesystem::path& dir, const std::string& name,
    const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace shell::gtk
