// The base directories pages name, and where they are on this system.
#include <array>
#include <utility>

#include "app_core.hpp"
#include "shell/path.hpp"

namespace shell {

namespace {

// Both lookups below scan this table in order, so names match exactly and case-sensitively: "Home"
// parses, "home" does not.
constexpr std::array<std::pair<std::string_view, BaseDirectory>, 23> kNames = {{
    {"Audio", BaseDirectory::Audio},
    {"Cache", BaseDirectory::Cache},
    {"Config", BaseDirectory::Config},
    {"Data", BaseDirectory::Data},
    {"LocalData", BaseDirectory::LocalData},
    {"Document", BaseDirectory::Document},
    {"Download", BaseDirectory::Download},
    {"Picture", BaseDirectory::Picture},
    {"Public", BaseDirectory::Public},
    {"Video", BaseDirectory::Video},
    {"Resource", BaseDirectory::Resource},
    {"Temp", BaseDirectory::Temp},
    {"AppConfig", BaseDirectory::AppConfig},
    {"AppData", BaseDirectory::AppData},
    {"AppLocalData", BaseDirectory::AppLocalData},
    {"AppCache", BaseDirectory::AppCache},
    {"AppLog", BaseDirectory::AppLog},
    {"Desktop", BaseDirectory::Desktop},
    {"Executable", BaseDirectory::Executable},
    {"Font", BaseDirectory::Font},
    {"Home", BaseDirectory::Home},
    {"Runtime", BaseDirectory::Runtime},
    {"Template", BaseDirectory::Template},
}};

// The application's own folders live under a system folder, in a folder named by its identifier.
struct AppFolder {
    BaseDirectory system;
    const char* below;  // under the identifier's folder; "" for the folder itself
};

// Only the App directories map to a system folder; AppLog sits in logs under the identifier's
// folder in Data, and the other four sit directly in that folder.
std::optional<AppFolder> app_folder(BaseDirectory dir) {
    switch (dir) {
        case BaseDirectory::AppConfig:
            return AppFolder{BaseDirectory::Config, ""};
        case BaseDirectory::AppData:
            return AppFolder{BaseDirectory::Data, ""};
        case BaseDirectory::AppLocalData:
            return AppFolder{BaseDirectory::LocalData, ""};
        case BaseDirectory::AppCache:
            return AppFolder{BaseDirectory::Cache, ""};
        case BaseDirectory::AppLog:
            return AppFolder{BaseDirectory::Data, "logs"};
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<BaseDirectory> parse_base_directory(std::string_view name) {
    for (const auto& [text, dir] : kNames) {
        if (text == name) return dir;
    }
    return std::nullopt;
}

std::string_view base_directory_name(BaseDirectory dir) {
    for (const auto& [text, d] : kNames) {
        if (d == dir) return text;
    }
    // A directory absent from the table gets an empty name.
    return {};
}

Result<std::string> resolve_base_directory(const ShellApp& app, BaseDirectory dir) {
    const auto folder = app_folder(dir);
    // App folders ask for their parent, e.g. AppLog asks for Data.
    const BaseDirectory system = folder ? folder->system : dir;
    // The backend is asked on the main thread, and this thread blocks until it answers.
    auto found = run_on_main_thread_and_wait<std::string>(
        app, [core = app.core_ptr(), system] { return core->backend->system_directory(system); });
    if (!found) return found.error();
    // An answer that is not an absolute path counts as unknown; the error names the directory
    // asked for, e.g. AppLog, not Data.
    if (!path_is_absolute(*found)) {
        return make_error("the " + std::string(base_directory_name(dir)) +
                          " directory is not known on this system");
    }
    if (!folder) return path_normalize(*found);
    const auto& identifier = app_config(app).identifier;
    // The identifier becomes one path segment, so an empty one, one containing a slash, or . or ..
    // could not stand for a folder of its own.
    if (identifier.empty() || identifier.find('/') != std::string::npos || identifier == "." ||
        identifier == "..") {
        return make_error("the application identifier cannot name a folder");
    }
    // E.g. Data at /home/u/.local/share, identifier org.demo.app and AppLog give
    // /home/u/.local/share/org.demo.app/logs.
    return path_join({*found, identifier, folder->below});
}

}  // namespace shell
