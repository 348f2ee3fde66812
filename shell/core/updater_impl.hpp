#pragma once
// What a prepared updater knows: the checked endpoints, the key, where to install and who it is.
#include <chrono>
#include <string>
#include <vector>

#include "minisign.hpp"
#include "shell/updater.hpp"

namespace shell {

class Updater {
  public:
    ShellApp app;                        // for its blocking pool
    std::vector<std::string> endpoints;  // placeholders filled in, URLs checked
    detail::MinisignPublicKey public_key;
    std::string install_path;  // empty: the running executable
    Version current_version;
    std::string platform_key;
    std::string user_agent;
    // A download slower than this overall fails, however steadily it trickles; a stalled one
    // fails sooner (the HTTP client's stall limit).
    std::chrono::milliseconds download_time_limit = std::chrono::hours(1);
};

}  // namespace shell
