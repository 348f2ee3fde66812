// Downloading, verifying and installing an accepted release.
#include <strings.h>

#include <algorithm>

#include "app_core.hpp"
#include "blocking_call.hpp"
#include "http_client.hpp"
#include "installer.hpp"
#include "minisign.hpp"
#include "updater_impl.hpp"

namespace shell {

namespace {

// The package goes to disk as it arrives; this bounds the disk it may take.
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
    request.total_timeout = update.updater->download_time_limit;
    request.on_chunk = std::move(on_progress);
    // A download outliving the program's loop would hold the blocking pool, and the process's
    // end, for as long as it takes.
    request.abandoned = [app = update.updater->app] { return app.core().loop_ended.load(); };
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

// Streams the package into a new file beside the target; the file is gone again on any failure.
Result<detail::PackageFile> fetch_package(detail::HttpRequest request,
                                          const std::filesystem::path& target) {
    auto file = detail::PackageFile::create_beside(target);
    if (!file) return file.error();
    detail::PackageFile& out = file.value();
    request.sink = [&out](std::span<const std::uint8_t> chunk) { return out.write(chunk); };
    auto response = detail::http_get(request);
    if (!response) return response.error();
    if (response->status < 200 || response->status > 299) {
        return make_error("Download request failed with status: " +
                          std::to_string(response->status));
    }
    return std::move(file.value());
}

}  // namespace

asio::awaitable<std::optional<UpdaterError>> download_and_install_update(
    AvailableUpdate update, DownloadProgress on_progress, DownloadFinished on_finish) {
    if (!update.updater) co_return UpdaterError{"the update has no updater"};
    const std::shared_ptr<Updater> updater = update.updater;
    auto target = install_target(*updater);
    if (!target) co_return UpdaterError{target.error().message};

    std::function<Result<detail::PackageFile>()> fetch =
        [request = package_request(update, std::move(on_progress)), path = target.value()] {
            return fetch_package(request, path);
        };
    auto package = co_await detail::on_blocking_pool(updater->app, std::move(fetch));
    if (!package) co_return UpdaterError{package.error().message};
    if (on_finish) on_finish();

    // Verified and installed in one step that owns the file: whatever fails drops it there, so
    // it is gone before the caller hears the answer.
    auto file = std::make_shared<detail::PackageFile>(std::move(package.value()));
    std::function<Status()> verify_and_install = [file, path = target.value(),
                                                  signature = update.signature,
                                                  key = updater->public_key]() -> Status {
        detail::PackageFile owned = std::move(*file);
        if (auto verified = detail::verify_minisign_file(owned.fd(), signature, key); !verified) {
            return verified;
        }
        return detail::install_package_file(path, std::move(owned));
    };
    auto installed = co_await detail::on_blocking_pool(updater->app, std::move(verify_and_install));
    if (!installed) co_return UpdaterError{installed.error().message};
    co_return std::nullopt;
}

}  // namespace shell
