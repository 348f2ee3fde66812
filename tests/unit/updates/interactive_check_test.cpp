// The dialogs of the interactive update check and of the offer, on the fake backend with a
// loopback update service.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "fake_shell/fake_backend.hpp"
#include "loopback_http_server.hpp"
#include "release_manifest.hpp"
#include "shell/dialog.hpp"
#include "shell/services.hpp"
#include "shell/updater.hpp"
#include "test_app.hpp"
#include "updater_test_support.hpp"
#include "updates/enabling_rule.hpp"
#include "updates/interactive_check.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::MessageButtons;
using shell::MessageKind;

// One dialog request as the backend saw it. It can be compared and printed, so gtest can show
// mismatching dialog lists.
struct Shown {
    std::string title;
    std::string text;
    MessageKind kind;
    MessageButtons buttons;
    friend bool operator==(const Shown&, const Shown&) = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "{" << s.title << " | " << s.text << " | kind " << static_cast<int>(s.kind)
               << " | buttons " << static_cast<int>(s.buttons) << "}";
}

// The fake backend, keeping every dialog request whole.
class RecordingBackend : public shell::fake::FakeBackend {
  public:
    // Records the request under the lock, then hands it to the fake, which answers from its queued
    // answers. shown() returns a copy taken under the same lock.
    void show_dialog(const std::string& title, const std::string& text, MessageKind kind,
                     MessageButtons buttons, std::function<void(bool ok)> done) override {
        {
            std::lock_guard lock(mutex_);
            shown_.push_back({title, text, kind, buttons});
        }
        FakeBackend::show_dialog(title, text, kind, buttons, std::move(done));
    }
    std::vector<Shown> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
};

// Runs one interactive check to its end, dialogs included, then exits the loop so check() can
// return.
shell::Task check_then_exit(shell::ShellApp app) {
    co_await kestro_lib::check_updates_interactive(app);
    shell::exit_app(app, 0);
}

class InteractiveCheckTest : public ::testing::Test {
  protected:
    // Each test gets its own folder, named by process id and test name. The target holds "old
    // program", so an install shows up as changed content.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kestro-check-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        target_ = dir_ / "kestro";
        std::ofstream(target_) << "old program";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // An entry with the committed test public key, one endpoint, and install_path pointing the
    // updater at the test's target file.
    json entry(const std::string& endpoint) const {
        return json{{"pubkey", shell::testing::read_fixture("test.pub")},
                    {"endpoints", {endpoint}},
                    {"install_path", target_.string()}};
    }

    // Runs one interactive check; `answers` plays the user. Returns what was printed.
    std::string check(const std::optional<json>& updater_entry, std::vector<bool> answers = {}) {
        // A new backend for each check, so shown() holds only this check's dialogs. The queued
        // answers reply to the offer dialogs in order.
        auto backend = std::make_unique<RecordingBackend>();
        backend_ = backend.get();
        backend_->answer_dialogs(std::move(answers));
        auto builder = shell::new_app_builder(std::move(backend));
        shell::register_plugin(builder, shell::make_dialog_plugin());
        auto context = shell::testing::test_context();
        if (updater_entry) context.config.plugins["updater"] = *updater_entry;
        auto built = shell::build_app(std::move(builder), std::move(context));
        EXPECT_TRUE(built);
        if (!built) return {};
        const shell::ShellApp app = built.value();
        ::testing::internal::CaptureStdout();
        // On the loop, the check decides from the app's configuration whether updates are enabled
        // and keeps that as app state. The updater plugin is registered only when updates are
        // enabled. Printed output is captured until the loop ends.
        shell::testing::start_in_loop(app, [app] {
            const bool enabled = kestro_lib::updates_enabled(shell::app_config(app));
            shell::manage_state(app, kestro_lib::DesktopUpdatesEnabled{enabled});
            if (enabled) {
                EXPECT_TRUE(shell::register_plugin(app, shell::make_updater_plugin()));
            }
            shell::spawn_task(app, check_then_exit(app));
        });
        return ::testing::internal::GetCapturedStdout();
    }

    std::string installed() const {
        std::ifstream in(target_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // A release manifest for this platform only. It points at the package on the loopback server
    // and carries the fixture signature, which matches package.bin byte for byte.
    std::string manifest(const std::string& version) const {
        return json{{"version", version},
                    {"platforms",
                     {{shell::detail::platform_key(),
                       {{"url", server_.url("/kestro.bin")},
                        {"signature", shell::testing::read_fixture("package.bin.minisig")}}}}}}
            .dump();
    }

    shell::testing::LoopbackHttpServer server_;
    RecordingBackend* backend_ = nullptr;
    fs::path dir_;
    fs::path target_;
};

// Each setup must give exactly one dialog and print nothing. The first three count as disabled and
// say updates are not configured. A key that passes the enabling rule but cannot be read gives a
// warning. A manifest whose version is 0.5.0 gives "up to date", and a 503 gives an error dialog.
TEST_F(InteractiveCheckTest, EachOutcomeHasItsDialog) {
    server_.route("/same.json", 200, manifest("0.5.0"));
    server_.route("/broken.json", 503, "busy");
    struct Case {
        const char* why;
        std::optional<json> entry;
        Shown expected;
    };
    const Case cases[] = {
        {"no updater entry",
         std::nullopt,
         {"Kestro Updates",
          "Automatic updates are not configured for this build. Install a newer Kestro build to "
          "update.",
          MessageKind::Info, MessageButtons::Ok}},
        {"placeholder key",
         json{{"pubkey", "dev-placeholder"}, {"endpoints", {"https://u/"}}},
         {"Kestro Updates",
          "Automatic updates are not configured for this build. Install a newer Kestro build to "
          "update.",
          MessageKind::Info, MessageButtons::Ok}},
        {"an endpoint the updater would not fetch (plain http elsewhere)",
         entry("http://updates.example.test/latest.json"),
         {"Kestro Updates",
          "Automatic updates are not configured for this build. Install a newer Kestro build to "
          "update.",
          MessageKind::Info, MessageButtons::Ok}},
        {"enabled, but the key is no key",
         json{{"pubkey", "RWQ not a key"}, {"endpoints", {server_.url("/same.json")}}},
         {"Updates Not Available", "Update checking is not available in this build.",
          MessageKind::Warning, MessageButtons::Ok}},
        {"nothing newer",
         entry(server_.url("/same.json")),
         {"No Updates Available", "Kestro\nversion 0.5.0\n\nYou're up to date!", MessageKind::Info,
          MessageButtons::Ok}},
        {"the service fails",
         entry(server_.url("/broken.json")),
         {"Update Check Failed",
          "Failed to check for updates: Could not fetch a valid release JSON from the remote",
          MessageKind::Error, MessageButtons::Ok}},
    };
    // server_ is shared by all cases, so its recorded paths cover the whole loop. The "no key"
    // case names /same.json but never fetches it.
    for (const auto& c : cases) {
        const std::string printed = check(c.entry);
        EXPECT_EQ(backend_->shown(), std::vector<Shown>{c.expected}) << c.why;
        EXPECT_EQ(printed, "") << c.why;
    }
    // Only the two enabled checks that got as far as the service asked it anything.
    EXPECT_EQ(server_.paths(), (std::vector<std::string>{"/same.json", "/broken.json"}));
}

// Answering false to the offer means only the manifest is fetched. The package is never requested
// and the target keeps its old content.
TEST_F(InteractiveCheckTest, ADeclinedOfferDownloadsNothing) {
    server_.route("/latest.json", 200, manifest("0.6.0"));
    server_.route("/kestro.bin", 200, shell::testing::read_fixture("package.bin"));
    const std::string printed = check(entry(server_.url("/latest.json")), {false});
    const Shown offer{"Update Available",
                      "A new version 0.6.0 is available. Would you like to update now?",
                      MessageKind::Info, MessageButtons::OkCancel};
    EXPECT_EQ(backend_->shown(), std::vector<Shown>{offer});
    EXPECT_EQ(printed, "");
    EXPECT_EQ(server_.paths(), std::vector<std::string>{"/latest.json"});
    EXPECT_EQ(installed(), "old program");
}

// The version is shown as given, with its leading "v". Accepting prints one line after the
// download, writes the package bytes to the target, and shows no second dialog.
TEST_F(InteractiveCheckTest, AnAcceptedOfferInstallsSilentlyAfterOneLine) {
    const std::string package = shell::testing::read_fixture("package.bin");
    server_.route("/latest.json", 200, manifest("v0.6.0"));
    server_.route("/kestro.bin", 200, package);
    const std::string printed = check(entry(server_.url("/latest.json")), {true});
    ASSERT_EQ(backend_->shown().size(), 1u);
    EXPECT_EQ(backend_->shown()[0].text,
              "A new version v0.6.0 is available. Would you like to update now?");
    EXPECT_EQ(printed, "Update download finished\n");
    EXPECT_EQ(installed(), package);
}

// One appended space makes the signature fail. The download still finishes and prints its line,
// but the target keeps its old content and no error dialog appears.
TEST_F(InteractiveCheckTest, AnAcceptedOfferOfATamperedPackageInstallsNothing) {
    server_.route("/latest.json", 200, manifest("0.6.0"));
    server_.route("/kestro.bin", 200, shell::testing::read_fixture("package.bin") + " ");
    const std::string printed = check(entry(server_.url("/latest.json")), {true});
    EXPECT_EQ(printed, "Update download finished\n");
    EXPECT_EQ(installed(), "old program");
    EXPECT_EQ(backend_->shown().size(), 1u);  // no error dialog either
}

}  // namespace
