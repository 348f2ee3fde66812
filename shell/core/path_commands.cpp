// The command set "path": path text utilities and the base directories.
#include <filesystem>
#include <system_error>

#include "app_core.hpp"
#include "command_args.hpp"
#include "shell/commands.hpp"
#include "shell/path.hpp"

namespace shell::detail {

namespace {

// Resolves with the text when there is one; no value means the path lacks that part, and the
// request is rejected with `missing`.
void answer_optional(const CommandRequest& request, const std::optional<std::string>& value,
                     const char* missing) {
    if (value) {
        resolve_command(request, *value);
    } else {
        reject_command(request, missing);
    }
}

// Two checks can fail independently: the name must be a known base directory, and that directory
// must resolve for this app. Each failure rejects with its own message.
void resolve_directory(const CommandRequest& request) {
    std::string name;
    std::optional<std::string> below;
    if (!read_string(request, "directory", name) || !read_optional_string(request, "path", below))
        return;
    const auto dir = parse_base_directory(name);
    if (!dir) {
        reject_command(request, "unknown base directory " + name);
        return;
    }
    auto base = resolve_base_directory(request.webview.app(), *dir);
    if (!base) {
        reject_command(request, base.error().message);
        return;
    }
    if (!below || below->empty()) {
        resolve_command(request, *base);
        return;
    }
    // The answer names something inside the directory, never beside or above it.
    const auto inner = path_normalize(*below);
    // Example: "a/./b" normalises to "a/b" and is joined below the base. "a/../../x" normalises to
    // "../x" and is refused, as is any absolute path.
    if (path_is_absolute(*below) || inner == ".." || inner.starts_with("../")) {
        reject_command(request, "the path must stay inside the " + name + " directory");
        return;
    }
    resolve_command(request, path_join({*base, inner}));
}

// Dispatches one path command and returns false only for an unknown name. A recognised command
// whose arguments cannot be read still returns true, and no answer is sent from here.
bool run(std::string_view command, const CommandRequest& request) {
    std::string path;
    std::vector<std::string> paths;
    if (command == "basename") {
        std::optional<std::string> ext;
        if (read_string(request, "path", path) && read_optional_string(request, "ext", ext)) {
            // A missing ext becomes empty text, which path_basename treats as no suffix to strip.
            answer_optional(request, path_basename(path, ext.value_or("")),
                            "the path has no file name");
        }
    } else if (command == "dirname") {
        if (read_string(request, "path", path)) {
            answer_optional(request, path_dirname(path), "the path has no parent directory");
        }
    } else if (command == "extname") {
        if (read_string(request, "path", path)) {
            answer_optional(request, path_extname(path), "the path has no extension");
        }
    } else if (command == "is_absolute") {
        if (read_string(request, "path", path)) resolve_command(request, path_is_absolute(path));
    } else if (command == "normalize") {
        if (read_string(request, "path", path)) resolve_command(request, path_normalize(path));
    } else if (command == "join") {
        if (read_string_list(request, "paths", paths)) resolve_command(request, path_join(paths));
    } else if (command == "resolve") {
        // Relative inputs are resolved against the process's current directory, read at call time;
        // if it cannot be read, the request is rejected rather than guessed.
        if (!read_string_list(request, "paths", paths)) return true;
        std::error_code error;
        const auto cwd = std::filesystem::current_path(error);
        if (error) {
            reject_command(request, "the current directory is unknown: " + error.message());
        } else {
            resolve_command(request, path_resolve(paths, cwd.string()));
        }
    } else if (command == "resolve_directory") {
        resolve_directory(request);
    } else {
        return false;
    }
    return true;
}

// Registers under the name "path", and every command goes through run, which reports whether it
// was handled.
class PathPlugin : public Plugin {
  public:
    std::string name() const override { return "path"; }
    bool handle_command(CommandRequest& request) override {
        return run(command_name(request.command), request);
    }
};

}  // namespace

std::shared_ptr<Plugin> make_path_plugin() {
    return std::make_shared<PathPlugin>();
}

}  // namespace shell::detail
