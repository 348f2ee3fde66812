#pragma once
// POSIX path text utilities and the user's base directories, as the "path" command set offers
// them to pages. Everything here works on text only; nothing touches the file system.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"
#include "shell/result.hpp"

namespace shell {

// The system folders a page may name. The App* folders are the application's own folders under
// the system ones, named after the application identifier.
enum class BaseDirectory {
    Audio,
    Cache,
    Config,
    Data,
    LocalData,
    Document,
    Download,
    Picture,
    Public,
    Video,
    Resource,
    Temp,
    AppConfig,
    AppData,
    AppLocalData,
    AppCache,
    AppLog,
    Desktop,
    Executable,
    Font,
    Home,
    Runtime,
    Template,
};

// By the names pages use ("AppData", "Home", ...), case-sensitively.
std::optional<BaseDirectory> parse_base_directory(std::string_view name);
std::string_view base_directory_name(BaseDirectory dir);

// The folder on this system: the backend's answer, with the App* folders placed under it.
Result<std::string> resolve_base_directory(const ShellApp& app, BaseDirectory dir);

// The last component, trailing slashes ignored; `ext` is cut off its end when it is a proper
// suffix. None for "/", "", "." and "..".
std::optional<std::string> path_basename(std::string_view path, std::string_view ext = {});
// Everything before the last component ("." when there is none before it, "/" for a top-level
// entry); none for "/" and "".
std::optional<std::string> path_dirname(std::string_view path);
// The file name's extension without its dot; none when the name has no dot after its first
// character.
std::optional<std::string> path_extname(std::string_view path);
bool path_is_absolute(std::string_view path);
// Lexical: repeated and trailing slashes and "." go, ".." takes the previous component away (never
// above "/"; a relative path keeps its leading ".."). "" and "./" give ".".
std::string path_normalize(std::string_view path);
// The parts joined with "/" (empty parts skipped), then normalised.
std::string path_join(const std::vector<std::string>& parts);
// From the right, up to the first absolute part, on top of `cwd` when none is; normalised.
std::string path_resolve(const std::vector<std::string>& parts, std::string_view cwd);

}  // namespace shell
