#pragma once
// Self-update: the release check, signed download and atomic installation.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app.hpp"
#include "shell/result.hpp"
#include "shell/runtime.hpp"

namespace shell {

// The "updater" entry of the plugin settings.
struct UpdaterConfig {
    std::string pubkey;  // minisign public key (base64 text, or the whole .pub file)
    std::vector<std::string> endpoints;
    // Where the installed program lives; empty: the running executable.
    std::string install_path;
};

// Reads the entry; an error when `pubkey` is missing or a member has the wrong type.
Result<UpdaterConfig> read_updater_config(const nlohmann::json& entry);

std::shared_ptr<Plugin> make_updater_plugin();

class Updater;

// A newer release found by the check; it keeps the updater that found it for the download.
struct AvailableUpdate {
    std::string version;  // as the service reports it
    std::string notes;
    std::string pub_date;
    std::string download_url;
    std::string signature;
    std::map<std::string, std::string> headers;
    std::shared_ptr<Updater> updater;
};

struct UpdaterError {
    std::string message;
};

inline const std::string& describe_update_error(const UpdaterError& e) { return e.message; }

// Prepared from the registered updater configuration and the package version.
Result<std::shared_ptr<Updater>> get_updater(const ShellApp& app);

using UpdateCheckResult = std::variant<std::monostate, AvailableUpdate, UpdaterError>;
asio::awaitable<UpdateCheckResult> check_for_update(std::shared_ptr<Updater> updater);

// Called once per received chunk, on a thread of the blocking pool.
using DownloadProgress = std::function<void(std::size_t chunk, std::optional<std::uint64_t> total)>;
using DownloadFinished = std::function<void()>;
// Download, verify and install, stopping at the first failing step.
asio::awaitable<std::optional<UpdaterError>> download_and_install_update(
    AvailableUpdate update, DownloadProgress on_progress, DownloadFinished on_finish);

}  // namespace shell
