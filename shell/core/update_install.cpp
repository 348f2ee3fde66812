// Downloading, verifying and installing an accepted release.
#include <strings.h>

#include <algorithm>

#include "blocking_call.hpp"
#include "http_client.hpp"
#include "installer.hpp"
#include "minisign.hpp"
#include "updater_impl.hpp"

namespace shell {

namespace {

// The package is held in memory until it is verified.
constexpr std::size_t kMaxPackageBytes = std::size_t{1} << 30;

detail::HttpRequest package_request(const AvailableUpdate& update, DownloadProgress on_progress) {
    detail::HttpRequest request;
    request.url = update.download_url;
    request.headers = update.headers;
    const bool has_accept =
        std::any_of(request.headers.begin(), request.headers.end(),
                    [](auto& h) { return strcasecmp(h.first.c_str(), "Accept") == 0; });
    if (!has_accept) request.headers.emplace("Accept", "application/octet-stream");
    request.user_agent = update.updater->user_agent;
    request.max_body = kMaxPackageBytes;
    request.on_chunk = std::move(on_progress);
    return request;
}

Result<std::filesystem::path> install_target(const Updater& updater) {
    if (updater.install_path.empty()) return detail::running_executable();
    std::filesystem::path path(updater.install_path);
    // Replace what a link points at, not the link.
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        auto resolved = std::filesystem::canonical(path, error);
        if (!error) return resolved;
    }
    return path;
}

}  // namespace

asio::awaitable<std::optional<UpdaterError>> download_and_install_update(
    AvailableUpdate update, DownloadProgress on_progress, DownloadFinished on_finish) {
    if (!update.updater) co_return UpdaterError{"the update has no updater"};
    const std::shared_ptr<Updater> updater = update.updater;

    std::function<Result<detail::HttpResponse>()> fetch =
        [request = package_request(update, std::move(on_progress))] {
            return detail::http_get(request);
        };
    auto response = co_await detail::on_blocking_pool(updater->app, std::move(fetch));
    if (!response) co_return UpdaterError{response.error().message};
    if (response->status < 200 || response->status > 299) {
        co_return UpdaterError{"Download request failed with status: " +
                               std::to_string(response->status)};
    }
    if (on_finish) on_finish();

    auto package = std::make_shared<std::vector<std::uint8_t>>(std::move(response->body));
    if (auto verified = detail::verify_minisign(*package, update.signature, updater->public_key);
        !verified) {
        co_return UpdaterError{verified.error().message};
    }
    auto target = install_target(*updater);
    if (!target) co_return UpdaterError{target.error().message};
    std::function<Status()> install = [path = target.value(), package] {
        return detail::install_file_atomically(path, *package);
    };
    auto installed = co_await detail::on_blocking_pool(updater->app, std::move(install));
    if (!installed) co_return UpdaterError{installed.error().message};
    co_return std::nullopt;
}

}  // namespace shell
