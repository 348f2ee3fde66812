// The updater end to end against a loopback update service: preparation, the release check,
// and download, verification and installation.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "loopback_http_server.hpp"
#include "release_manifest.hpp"
#include "shell/updater.hpp"
#include "test_app.hpp"
#include "updater_impl.hpp"
#include "updater_test_support.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CannedResponse;

// Reported when no endpoint yielded a manifest that parses.
const std::string kNoValidRelease = "Could not fetch a valid release JSON from the remote";

// The manifest has one platform entry, by default this machine's key, signed with the fixture
// signature of `package.bin`.
std::string manifest(const std::string& version, const std::string& package_url,
                     const std::string& platform = detail::platform_key()) {
    return json{
        {"version", version},
        {"notes", "n"},
        {"pub_date", "2024-05-01T10:00:00Z"},
        {"platforms",
         {{platform,
           {{"url", package_url},
            {"signature", testing::base64_encode(testing::read_fixture("package.bin.minisig"))}}}}}}
        .dump();
}

class UpdaterTest : public ::testing::Test {
  protected:
    // The folder name combines the process id and the test name, so parallel runs and tests do not
    // share files. The target starts with a marker text so tests can see whether it was replaced.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kestro-updater-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        target_ = dir_ / "kestro";
        std::ofstream(target_) << "old program";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // `target_` is read at the time of the call, so a test that changes it before calling
    // `download` points the install at the new path.
    json entry(std::vector<std::string> endpoints) const {
        return json{{"pubkey", testing::base64_encode(testing::read_fixture("test.pub"))},
                    {"endpoints", endpoints},
                    {"install_path", target_.string()}};
    }

    // An application with the updater registered on `entry`.
    testing::TestApp app_with(const json& updater_entry) {
        // The updater reads its settings from the `updater` entry in the plugin config.
        auto context = testing::test_context();
        context.config.plugins["updater"] = updater_entry;
        return testing::make_test_app(
            [](AppBuilder& b) { register_plugin(b, make_updater_plugin()); }, context);
    }

    // Records a test failure and returns null when the updater is unavailable.
    std::shared_ptr<Updater> updater_for(const testing::TestApp& t) {
        auto updater = get_updater(t.app);
        EXPECT_TRUE(updater) << updater.error().message;
        return updater ? updater.value() : nullptr;
    }

    std::string installed() const {
        std::ifstream in(target_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // A loopback HTTP server for the whole fixture. `url(path)` builds URLs pointing at it, and
    // `requests()` lists what it received.
    testing::LoopbackHttpServer server_;
    fs::path dir_;
    fs::path target_;
};

TEST_F(UpdaterTest, PreparationNeedsTheRegisteredServiceAValidKeyAndSafeEndpoints) {
    // An app without the updater plugin has no updater to get.
    auto bare = testing::make_test_app();
    auto unregistered = get_updater(bare.app);
    EXPECT_FALSE(unregistered);
    // Without an "updater" entry the service refuses to start.
    EXPECT_FALSE(register_plugin(bare.app, make_updater_plugin()));

    // Accepted: an https endpoint with placeholders, and plain http to loopback.
    auto ok = app_with(entry({"https://updates.example.com/{{target}}/{{arch}}.json",
                              "http://127.0.0.1:9/latest.json"}));
    EXPECT_TRUE(get_updater(ok.app));

    // Both entries still let the app build, since `app_with` would otherwise report a failure, but
    // no updater becomes available.
    const std::vector<std::pair<json, std::string>> refused = {
        {entry({}), "no endpoints"},
        {json{{"pubkey", "dev-placeholder"}, {"endpoints", {"https://u/"}}}, "not a key"},
    };
    for (const auto& [e, why] : refused) {
        auto t = app_with(e);
        EXPECT_FALSE(get_updater(t.app)) << why;
    }
    // Endpoints it would never fetch keep the service from starting at all.
    for (const auto& endpoints :
         {std::vector<std::string>{"http://updates.example.com/latest.json"},
          std::vector<std::string>{"https://ok.example.com/", "ftp://127.0.0.1/x"}}) {
        auto context = testing::test_context();
        context.config.plugins["updater"] = entry(endpoints);
        auto builder = new_app_builder(std::make_unique<fake::FakeBackend>());
        register_plugin(builder, make_updater_plugin());
        EXPECT_FALSE(build_app(std::move(builder), std::move(context))) << endpoints.back();
    }
}

TEST_F(UpdaterTest, OffersOnlyANewerReleaseForThisPlatform) {
    // The path the server should see once placeholders are filled: the target, this machine's
    // architecture, and the current version `0.5.0` from `test_context`.
    const std::string path = "/linux/" + detail::platform_arch() + "/0.5.0/latest.json";
    auto t = app_with(entry({server_.url("/{{target}}/{{arch}}/{{current_version}}/latest.json")}));
    // Equal versions, build metadata alone, and a prerelease of the current version give no
    // update. An older release for another platform gives none either. A newer release lacking
    // this platform's entry is an error naming this machine's platform key.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        // manifest version, platform key, expected outcome
        {"0.6.0", detail::platform_key(), "update 0.6.0"},
        {"v0.5.1", detail::platform_key(), "update v0.5.1"},
        {"0.5.0", detail::platform_key(), "none"},
        {"v0.5.0+other.build", detail::platform_key(), "none"},
        {"0.5.0-rc.1", detail::platform_key(), "none"},
        {"0.4.9", "windows-x86_64", "none"},
        {"0.6.0", "windows-x86_64", "error"},
    };
    // The same app checks each case in turn against the same route, which is replaced with that
    // case's manifest.
    for (const auto& [version, platform, expected] : cases) {
        server_.route(path, 200, manifest(version, "https://dl.example.com/p", platform));
        auto outcome = testing::run_task(t.app, check_for_update(updater_for(t)));
        std::string got = "none";
        if (auto* u = std::get_if<AvailableUpdate>(&outcome)) {
            got = "update " + u->version;
            EXPECT_EQ(u->download_url, "https://dl.example.com/p");
            EXPECT_EQ(u->notes, "n");
            EXPECT_EQ(u->pub_date, "2024-05-01T10:00:00Z");
            EXPECT_TRUE(u->updater);
        } else if (auto* e = std::get_if<UpdaterError>(&outcome)) {
            got = "error";
            EXPECT_NE(e->message.find(detail::platform_key()), std::string::npos) << e->message;
        }
        EXPECT_EQ(got, expected) << version << " " << platform;
    }
    const auto requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].path, path);
    // The user agent is built from the package name and version in `test_context`.
    EXPECT_EQ(requests[0].headers.at("user-agent"), "Kestro-Updater/0.5.0");
}

TEST_F(UpdaterTest, TriesEachEndpointInOrderAndReportsTheLastFailure) {
    server_.route("/down", 503, "busy");
    server_.route("/junk", 200, "<html>not json</html>");
    server_.route("/no-version", 200, R"({"notes": "x"})");
    server_.route("/good", 200, manifest("0.6.0", "https://dl.example.com/p"));
    server_.route("/moved", 302, "", {{"Location", "/good"}});
    server_.route("/away", 302, "", {{"Location", "http://updates.example.com/latest.json"}});
    const std::string unreachable = "http://127.0.0.1:1/latest.json";

    struct Case {
        std::vector<std::string> endpoints;
        std::string expected;  // "update" or the error text (a prefix for transport errors)
    };
    // Endpoints are tried in order until one yields a manifest. An unreachable host, a 503,
    // non-JSON, a missing version or an unrouted path moves on to the next endpoint. A redirect on
    // the same server is followed. When all fail, the last failure decides the text: a transport
    // error when the last endpoint was unreachable, otherwise `kNoValidRelease`.
    const std::vector<Case> cases = {
        {{server_.url("/down"), server_.url("/junk"), server_.url("/good")}, "update"},
        {{unreachable, server_.url("/moved")}, "update"},
        {{server_.url("/good"), unreachable}, "update"},
        {{server_.url("/junk"), server_.url("/no-version"), server_.url("/missing")},
         kNoValidRelease},
        {{server_.url("/down"), unreachable}, "Failed to connect"},
        {{unreachable, server_.url("/down")}, kNoValidRelease},
        // A redirect away from this machine over plain http is not followed.
        {{server_.url("/away")}, "update URLs must use https"},
    };
    for (const auto& c : cases) {
        auto t = app_with(entry(c.endpoints));
        auto outcome = testing::run_task(t.app, check_for_update(updater_for(t)));
        std::string got;
        if (std::holds_alternative<AvailableUpdate>(outcome)) got = "update";
        if (auto* e = std::get_if<UpdaterError>(&outcome)) got = describe_update_error(*e);
        // Only a prefix is compared, since transport error texts go on with details.
        EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.endpoints[0];
    }
}

TEST_F(UpdaterTest, RejectsAPackageUrlThatIsNotHttps) {
    // The manifest itself is valid, but its package URL is plain http to a remote host, so the
    // check reports an error.
    server_.route("/latest.json", 200, manifest("0.6.0", "http://dl.example.com/p"));
    auto t = app_with(entry({server_.url("/latest.json")}));
    auto outcome = testing::run_task(t.app, check_for_update(updater_for(t)));
    EXPECT_TRUE(std::holds_alternative<UpdaterError>(outcome));
}

// Filled by the progress callback (bytes summed, total as last reported, call count) and the
// finish callback (count).
struct DownloadRecord {
    std::size_t bytes = 0;
    std::optional<std::uint64_t> total;
    int chunks = 0;
    int finished = 0;
};

class DownloadTest : public UpdaterTest {
  protected:
    // Builds the update directly, skipping the release check. The signature matches `package.bin`.
    AvailableUpdate update_for(const testing::TestApp& t, const std::string& path) {
        AvailableUpdate update;
        update.version = "0.6.0";
        update.download_url = server_.url(path);
        update.signature = testing::base64_encode(testing::read_fixture("package.bin.minisig"));
        update.updater = updater_for(t);
        return update;
    }

    // The callbacks capture a pointer to `record_`, so their counts land in the fixture after the
    // run. The result is nullopt on success and the updater's error otherwise.
    std::optional<UpdaterError> download(
        const std::string& path, std::map<std::string, std::string> headers = {},
        std::optional<std::chrono::milliseconds> time_limit = std::nullopt) {
        auto t = app_with(entry({server_.url("/latest.json")}));
        AvailableUpdate update = update_for(t, path);
        update.headers = std::move(headers);
        if (time_limit) update.updater->download_time_limit = *time_limit;
        auto* r = &record_;
        return testing::run_task(t.app,
                                 download_and_install_update(
                                     std::move(update),
                                     [r](std::size_t chunk, std::optional<std::uint64_t> total) {
                                         r->bytes += chunk;
                                         r->total = total;
                                         ++r->chunks;
                                     },
                                     [r] { ++r->finished; }));
    }

    // Sorted names in the test folder, used to show that no partial or temporary file was left
    // behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    DownloadRecord record_;
};

TEST_F(DownloadTest, InstallsAVerifiedPackageOverTheTarget) {
    const std::string package = testing::read_fixture("package.bin");
    server_.route("/pkg", 200, package);
    const auto error = download("/pkg");
    EXPECT_FALSE(error) << error->message;
    EXPECT_EQ(installed(), package);
    // The installed program ends up readable and executable by all, and writable only by its
    // owner.
    EXPECT_EQ(fs::status(target_).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(record_.bytes, package.size());
    EXPECT_EQ(record_.total, package.size());
    EXPECT_GE(record_.chunks, 1);
    EXPECT_EQ(record_.finished, 1);
    const auto seen = server_.requests();
    ASSERT_EQ(seen.size(), 1u);
    // With no headers from the release, the download asks for a raw byte stream.
    EXPECT_EQ(seen[0].headers.at("accept"), "application/octet-stream");
    EXPECT_EQ(seen[0].headers.at("user-agent"), "Kestro-Updater/0.5.0");
}

TEST_F(DownloadTest, KeepsTheReleaseHeadersAndTheirOwnAccept) {
    server_.route("/pkg", 200, testing::read_fixture("package.bin"));
    EXPECT_FALSE(download("/pkg", {{"accept", "application/x-kestro"}, {"X-Channel", "beta"}}));
    const auto seen = server_.requests();
    ASSERT_EQ(seen.size(), 1u);
    // A release's own `accept` replaces the default. The server's record uses lowercase header
    // names.
    EXPECT_EQ(seen[0].headers.at("accept"), "application/x-kestro");
    EXPECT_EQ(seen[0].headers.at("x-channel"), "beta");
}

TEST_F(DownloadTest, AFailedStatusStopsBeforeTheFinishCallback) {
    // The server has no `/missing` route, so the download gets a 404.
    const auto error = download("/missing");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Download request failed with status: 404");
    EXPECT_EQ(record_.finished, 0);
    EXPECT_EQ(record_.chunks, 0);
    EXPECT_EQ(installed(), "old program");
    // The target is untouched and nothing else is left in the folder.
    EXPECT_EQ(entries(), std::vector<std::string>{"kestro"});
}

TEST_F(DownloadTest, APackageThatTricklesForeverStopsAtTheTimeLimitAndLeavesNoFile) {
    using namespace std::chrono_literals;
    // Fast enough never to look stalled, too slow ever to finish.
    server_.trickle("/pkg", 50ms);
    std::atomic<bool> downloading{true};
    std::atomic<bool> beside_target{false};
    // Polls every 20 ms for files held open in the test folder, to show the package is written
    // beside the target while it arrives.
    std::thread watcher([&] {
        while (downloading) {
            if (!testing::open_files_in(dir_).empty()) beside_target = true;
            std::this_thread::sleep_for(20ms);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    const auto error = download("/pkg", {}, 1500ms);
    const auto took = std::chrono::steady_clock::now() - start;
    downloading = false;
    watcher.join();
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("timed out"), std::string::npos) << error->message;
    // The time limit is 1500 ms. The bounds leave slack below it for timing and well above it for
    // teardown.
    EXPECT_GE(took, 1400ms);
    EXPECT_LT(took, 6s);
    // More than three chunks shows data kept flowing, so the stop came from the time limit rather
    // than a stall.
    EXPECT_GT(record_.chunks, 3);
    EXPECT_EQ(record_.finished, 0);
    EXPECT_TRUE(beside_target) << "the package is written beside the program as it arrives";
    EXPECT_EQ(installed(), "old program");
    EXPECT_EQ(entries(), std::vector<std::string>{"kestro"});
}

TEST_F(DownloadTest, AFolderThatCannotBeWrittenGetsNoRequest) {
    server_.route("/pkg", 200, testing::read_fixture("package.bin"));
    // Tests may run as root, who writes anywhere: a missing folder cannot be written by anyone.
    target_ = dir_ / "missing" / "kestro";
    const auto error = download("/pkg");
    ASSERT_TRUE(error);
    // The write check happens before any request is sent.
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_EQ(record_.finished, 0);
}

TEST_F(DownloadTest, TheEndOfTheLoopStopsADownloadAndDropsItsFile) {
    using namespace std::chrono_literals;
    server_.trickle("/pkg", 50ms);
    auto t = app_with(entry({server_.url("/latest.json")}));
    auto update = update_for(t, "/pkg");
    update.updater->download_time_limit = 30s;
    // Never answered: the loop's end leaves the task suspended.
    static std::promise<std::optional<UpdaterError>> unanswered;
    spawn_task(t.app, testing::deliver(download_and_install_update(std::move(update), {}, {}),
                                       &unanswered));
    // Waits until the download has opened its file before ending the loop.
    ASSERT_TRUE(kestro_test::eventually([&] { return !testing::open_files_in(dir_).empty(); }));
    const auto start = std::chrono::steady_clock::now();
    // The empty body starts the loop and ends it at once. That end must stop the suspended
    // download rather than wait for it.
    testing::run_in_loop(t.app, [] {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the download held the loop's end";
    // Ending the loop closes and removes the partial file.
    EXPECT_TRUE(testing::open_files_in(dir_).empty());
    EXPECT_EQ(entries(), std::vector<std::string>{"kestro"});
}

TEST_F(DownloadTest, ATamperedPackageIsDownloadedButNeverInstalled) {
    std::string tampered = testing::read_fixture("package.bin");
    // Changing the last byte breaks the signature while the size stays the same.
    tampered.back() = '!';
    server_.route("/pkg", 200, tampered);
    const auto error = download("/pkg");
    ASSERT_TRUE(error);
    EXPECT_EQ(record_.finished, 1);  // the download itself was complete
    EXPECT_EQ(installed(), "old program");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"kestro"});
}

}  // namespace
}  // namespace shell
