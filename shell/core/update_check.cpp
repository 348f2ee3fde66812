// Asking the update endpoints for the latest release.
#include <chrono>

#include "blocking_call.hpp"
#include "http_client.hpp"
#include "release_manifest.hpp"
#include "update_url.hpp"
#include "updater_impl.hpp"

namespace shell {

namespace {

// 1 << 20 bytes, that is 1 MiB, is the largest manifest body accepted.
constexpr std::size_t kMaxManifestBytes = 1 << 20;
constexpr std::chrono::seconds kManifestTimeout{60};
const char* const kNoValidRelease = "Could not fetch a valid release JSON from the remote";

detail::HttpRequest manifest_request(const Updater& updater, const std::string& url) {
    detail::HttpRequest request;
    request.url = url;
    request.headers = {{"Accept", "application/json"}};
    request.user_agent = updater.user_agent;
    request.max_body = kMaxManifestBytes;
    request.total_timeout = kManifestTimeout;
    return request;
}

// The decision of an endpoint that answered with a release: nothing newer, an update or an error.
UpdateCheckResult decide(const std::shared_ptr<Updater>& updater,
                         detail::ReleaseManifest manifest) {
    // An equal or older release yields monostate, meaning no update; pre-release ordering follows
    // compare_versions, so 1.0.0-rc.1 is not newer than 1.0.0.
    if (compare_versions(manifest.version, updater->current_version) <= 0) return std::monostate{};
    // Packages are keyed by this machine's platform key, for example "linux-x86_64".
    const auto package = manifest.platforms.find(updater->platform_key);
    if (package == manifest.platforms.end()) {
        return UpdaterError{"the release " + manifest.version_text + " has no package for " +
                            updater->platform_key};
    }
    // The package URL must pass the same rule as the endpoints, so a manifest cannot direct the
    // download to plain HTTP on another host.
    if (auto url = detail::parse_update_url(package->second.url); !url) {
        return UpdaterError{url.error().message};
    }
    AvailableUpdate update;
    update.version = std::move(manifest.version_text);
    update.notes = std::move(manifest.notes);
    update.pub_date = std::move(manifest.pub_date);
    update.download_url = package->second.url;
    update.signature = package->second.signature;
    update.updater = updater;
    return update;
}

}  // namespace

// Endpoints are tried in order, and the first one whose body parses as a manifest decides, even
// when that decision is an error; only the last failure's message is kept.
asio::awaitable<UpdateCheckResult> check_for_update(std::shared_ptr<Updater> updater) {
    if (!updater) co_return UpdaterError{"no updater"};
    std::string last_error = kNoValidRelease;
    for (const auto& endpoint : updater->endpoints) {
        std::function<Result<detail::HttpResponse>()> fetch =
            [request = manifest_request(*updater, endpoint)] { return detail::http_get(request); };
        // The blocking HTTP request runs on the blocking pool while this coroutine is suspended.
        auto response = co_await detail::on_blocking_pool(updater->app, std::move(fetch));
        if (!response) {
            last_error = response.error().message;
            continue;
        }
        // Any status outside 2xx, redirects included, counts as a failed endpoint with the generic
        // message.
        if (response->status < 200 || response->status > 299) {
            last_error = kNoValidRelease;
            continue;
        }
        const auto& body = response->body;
        auto manifest = detail::parse_release_manifest(
            std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        if (!manifest) {
            last_error = kNoValidRelease;
            continue;
        }
        co_return decide(updater, std::move(manifest.value()));
    }
    co_return UpdaterError{last_error};
}

}  // namespace shell
