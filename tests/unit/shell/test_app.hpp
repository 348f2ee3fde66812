#pragma once
// A shell application on the fake backend, and a way to run code inside its loop.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_shell/fake_backend.hpp"
#include "shell/acl.hpp"
#include "shell/app.hpp"
#include "test_support/eventually.hpp"
#include "url/glob.hpp"
#include "url/remote_url_pattern.hpp"

namespace shell::testing {

// The access grant of the tests: `keys` (by default the event commands) for pages of the
// development origin and of https://d.test, in the windows "main" and "search".
inline ResolvedAccessTable test_access_table(const std::vector<std::string>& keys = {
                                                 "plugin:event|emit", "plugin:event|emit_to",
                                                 "plugin:event|listen", "plugin:event|unlisten"}) {
    ResolvedAccessTable table;
    for (const auto& key : keys) {
        auto& grants = table.allowed_commands[key];
        for (const char* origin : {"http://127.0.0.1:3410/**", "https://d.test/**"}) {
            CommandGrant grant{
                ExecutionOrigin{ExecutionOrigin::Remote{
                    std::move(kurl::parse_remote_url_pattern(origin)).value(), origin}},
                {},
                {},
                {}};
            for (const char* label : {"main", "search"}) {
                grant.windows.push_back(std::move(kurl::parse_glob_pattern(label)).value());
            }
            grants.push_back(std::move(grant));
        }
    }
    return table;
}

inline ApplicationContext test_context() {
    ApplicationContext context;
    context.config.identifier = "io.kestro.test";
    context.package.name = "Kestro";
    context.package.version = Version{0, 5, 0, {}, {}};
    context.runtime_authority = new_runtime_authority({}, test_access_table());
    return context;
}

struct TestApp {
    fake::FakeBackend* fake = nullptr;
    ShellApp app;
};

// `configure` adjusts the builder (plugins, handlers, hook) before the build.
inline TestApp make_test_app(const std::function<void(AppBuilder&)>& configure = {},
                             ApplicationContext context = test_context(),
                             const std::function<void(fake::FakeBackend&)>& prepare_fake = {}) {
    auto backend = std::make_unique<fake::FakeBackend>();
    auto* fake = backend.get();
    if (prepare_fake) prepare_fake(*fake);
    auto builder = new_app_builder(std::move(backend));
    if (configure) configure(builder);
    auto built = build_app(std::move(builder), std::move(context));
    if (!built) ADD_FAILURE() << built.error().message;
    return TestApp{fake, built ? built.value() : ShellApp()};
}

// Runs `body` on the loop thread once the loop is up, then ends the loop.
inline int run_in_loop(const ShellApp& app, std::function<void()> body) {
    (void)detail::post_to_main(app, [app, body = std::move(body)] {
        body();
        exit_app(app, 0);
    });
    return run_app_returning(app, {});
}

// Runs `body` on the loop thread; something the body starts ends the loop with exit_app.
inline int start_in_loop(const ShellApp& app, std::function<void()> body) {
    (void)detail::post_to_main(app, std::move(body));
    return run_app_returning(app, {});
}

}  // namespace shell::testing
