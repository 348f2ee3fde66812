#pragma once
// The program's application on the fake backend, assembled as start-up assembles it, and a way to
// play a scenario against the running loop from a second thread.
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "context/context.hpp"
#include "fake_shell/fake_backend.hpp"
#include "lib/page_commands.hpp"
#include "lib/setup.hpp"
#include "shell/app.hpp"
#include "shell/backend.hpp"
#include "shell/deep_link.hpp"
#include "shell/opener.hpp"
#include "shell/services.hpp"
#include "test_support/eventually.hpp"

namespace kestro_test {

struct Program {
    shell::fake::FakeBackend* fake = nullptr;
    shell::ShellApp app;
};

inline const char* kWorkspace = "http://127.0.0.1:3410";

// `prepare` sets the fake up before the build (monitors, launch links, failures).
inline Program make_program(const std::function<void(shell::fake::FakeBackend&)>& prepare = {},
                            bool with_setup = true) {
    // The search window and deep links resolve the workspace again from the environment.
    setenv("KESTRO_ENV", "development", 1);
    unsetenv("KESTRO_DASHBOARD_URL");
    auto backend = std::make_unique<shell::fake::FakeBackend>();
    auto* fake = backend.get();
    fake->set_monitors({shell::Monitor{"screen", {0, 0}, {1280, 800}, 1.0}});
    if (prepare) prepare(*fake);
    auto builder = shell::new_app_builder(std::move(backend));
    shell::register_plugin(builder, shell::make_opener_plugin());
    shell::register_plugin(builder, shell::make_deep_link_plugin());
    shell::register_plugin(builder, shell::make_dialog_plugin());
    shell::register_plugin(builder, shell::make_process_plugin());
    shell::register_plugin(builder, shell::make_fs_plugin());
    shell::set_command_handler(builder, kestro_lib::handle_invoke);
    if (with_setup) {
        shell::set_setup_hook(builder, [](const shell::ShellApp& app) {
            return kestro_lib::setup_application(
                kestro_lib::SetupCapture{kWorkspace, shell::now_instant()}, app);
        });
    }
    auto built =
        shell::build_app(std::move(builder), kestro_lib::build_context(kestro_lib::AssetTable{}));
    if (!built) ADD_FAILURE() << built.error().message;
    return Program{fake, built ? built.value() : shell::ShellApp()};
}

// Runs the loop on this thread; `scenario` runs on a second thread once the loop is ready, and the
// loop ends when it returns.
inline void run_scenario(const Program& p, const std::function<void()>& scenario) {
    std::thread player;
    shell::run_app_returning(p.app, [&](const shell::ShellApp& app, const shell::ShellRunEvent& e) {
        if (e.kind != shell::ShellRunEvent::Kind::Ready) return;
        player = std::thread([&, app] {
            scenario();
            shell::exit_app(app, 0);
        });
    });
    if (player.joinable()) player.join();
}

// Runs `fn` on the loop thread and waits for it.
template <class F>
void on_main(const shell::ShellApp& app, F fn) {
    (void)shell::run_on_main_thread_and_wait<int>(app, [&]() -> shell::Result<int> {
        fn();
        return 0;
    });
}

// The fake's actions without page deliveries ("eval ..."), which depend on page listeners.
inline std::vector<std::string> window_actions(const shell::fake::FakeBackend& fake) {
    std::vector<std::string> out;
    for (auto& a : fake.actions()) {
        if (!a.starts_with("eval ")) out.push_back(std::move(a));
    }
    return out;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

}  // namespace kestro_test
