// The command set "fs": opening a file and writing to it, for paths the grant's scope admits.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app_core.hpp"
#include "command_args.hpp"
#include "path_scope.hpp"
#include "shell/acl.hpp"
#include "shell/commands.hpp"
#include "shell/services.hpp"

namespace shell {

namespace {

using detail::ResourceId;

// Owns one descriptor and closes it when destroyed. Copying is deleted so the descriptor is closed
// exactly once, when the resource table drops its last shared_ptr.
class OpenFile : public detail::Resource {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() override { ::close(fd_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

bool flag(const nlohmann::json& options, const char* name) {
    const auto it = options.find(name);
    // Only a present boolean true counts; "true", 1 or null read as false.
    return it != options.end() && it->is_boolean() && it->get<bool>();
}

// Worked cases: {} gives O_RDONLY. {"append":true} implies write without read, giving
// O_WRONLY|O_APPEND. {"read":true,"write":true,"truncate":true} gives O_RDWR|O_TRUNC. truncate,
// create and createNew are ignored unless writing, and createNew takes precedence over create.
int open_flags(const nlohmann::json& options) {
    const bool append = flag(options, "append");
    const bool write = flag(options, "write") || append;
    const bool read = flag(options, "read") || !write;
    // O_CLOEXEC keeps the descriptor out of spawned programs. O_NOCTTY stops a terminal device
    // from becoming the controlling terminal.
    int flags = O_CLOEXEC | O_NOCTTY;
    flags |= read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
    if (append) flags |= O_APPEND;
    if (write && flag(options, "truncate")) flags |= O_TRUNC;
    if (write && flag(options, "createNew")) {
        flags |= O_CREAT | O_EXCL;
    } else if (write && flag(options, "create")) {
        flags |= O_CREAT;
    }
    return flags;
}

// The absolute, normalised path the request names, or none. A relative path counts only together
// with a base directory.
std::optional<std::string> requested_path(const ShellApp& app, const std::string& path,
                                          const nlohmann::json& options) {
    // An embedded NUL would make ::open, which takes c_str(), see a shorter path than the one
    // checked.
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    const auto base = options.find("baseDir");
    if (base == options.end() || base->is_null()) {
        if (!path_is_absolute(path)) return std::nullopt;
        return path_normalize(path);
    }
    // A baseDir that is not a string, or that parse_base_directory does not know, refuses the
    // request, as does an absolute path given together with a base.
    const auto dir = base->is_string() ? parse_base_directory(base->get_ref<const std::string&>())
                                       : std::nullopt;
    if (!dir || path_is_absolute(path)) return std::nullopt;
    auto folder = resolve_base_directory(app, *dir);
    if (!folder) return std::nullopt;
    return path_join({*folder, path});
}

// Both the path as written and where its links lead must be inside the scope: a link inside an
// allowed folder does not open a way out of it.
bool admitted(const ShellApp& app, const std::string& path) {
    // Without a runtime authority every path is refused.
    const auto& authority = app_context(app).runtime_authority;
    if (!authority) return false;
    auto scope = detail::PathScope::compile(
        global_scope(*authority, "fs"),
        [&app](BaseDirectory dir) { return resolve_base_directory(app, dir); });
    if (!scope || !scope->admits(path)) return false;
    std::error_code error;
    // weakly_canonical resolves links along the existing part of the path and keeps a
    // not-yet-existing tail. A file about to be created is therefore judged by where its folder
    // really is. Any error refuses.
    const auto real = std::filesystem::weakly_canonical(path, error);
    return !error && scope->admits(path_normalize(real.string()));
}

void open_file(const CommandRequest& request) {
    std::string path;
    if (!detail::read_string(request, "path", path)) return;
    const auto* given = detail::find_arg(request, "options");
    // Missing or non-object options act as {}, i.e. read-only.
    const nlohmann::json options = given && given->is_object() ? *given : nlohmann::json::object();
    const ShellApp& app = request.webview.app();
    const auto full = requested_path(app, path, options);
    if (!full || !admitted(app, *full)) {
        reject_command(request, "forbidden path: " + path);
        return;
    }
    // The mode 0644 matters only when O_CREAT is set, and the umask still applies to it.
    const int fd = ::open(full->c_str(), open_flags(options), 0644);
    if (fd < 0) {
        reject_command(request, "failed to open " + path + ": " + std::strerror(errno));
        return;
    }
    // The file is registered under this webview's label. write_file looks it up with the same
    // label, so another webview cannot use this rid.
    const auto rid =
        app.core().resources.add(request.webview.label(), std::make_shared<OpenFile>(fd));
    resolve_command(request, rid);
}

// The bytes to write: a list of byte values or a text.
std::optional<std::string> data_bytes(const nlohmann::json* data) {
    if (!data) return std::nullopt;
    if (data->is_string()) return data->get<std::string>();
    if (!data->is_array()) return std::nullopt;
    std::string bytes;
    bytes.reserve(data->size());
    for (const auto& b : *data) {
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return std::nullopt;
        bytes.push_back(static_cast<char>(b.get<std::uint64_t>()));
    }
    return bytes;
}

void write_file(const CommandRequest& request) {
    std::uint64_t rid = 0;
    if (!detail::read_unsigned(request, "rid", rid)) return;
    // Ids above UINT32_MAX are refused before the cast, so a large number never truncates into a
    // smaller id.
    auto file = rid > UINT32_MAX ? nullptr
                                 : request.webview.app().core().resources.get<OpenFile>(
                                       request.webview.label(), static_cast<ResourceId>(rid));
    if (!file) {
        reject_command(request, "resource not found");
        return;
    }
    const auto bytes = data_bytes(detail::find_arg(request, "data"));
    if (!bytes) {
        (void)detail::reject_arg(request, "data", "a list of bytes or a string is expected");
        return;
    }
    std::size_t done = 0;
    // Loops over partial writes and retries on EINTR. On success done equals the full size, which
    // is the resolved value.
    while (done < bytes->size()) {
        const auto n = ::write(file->fd(), bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reject_command(request, std::string("failed to write: ") + std::strerror(errno));
            return;
        }
        done += static_cast<std::size_t>(n);
    }
    resolve_command(request, done);
}

class FsPlugin : public Plugin {
  public:
    std::string name() const override { return "fs"; }
    // Returns false for any command other than open and write, leaving it unhandled.
    bool handle_command(CommandRequest& request) override {
        const auto command = command_name(request.command);
        if (command == "open") {
            open_file(request);
        } else if (command == "write") {
            write_file(request);
        } else {
            return false;
        }
        return true;
    }
};

}  // namespace

std::shared_ptr<Plugin> make_fs_plugin() {
    return std::make_shared<FsPlugin>();
}

}  // namespace shell
