// The page access check that guards every command-set call, and the context built at start-up.
#include <memory>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "context/context.hpp"
#include "lib/workspace_config.hpp"
#include "shell/acl.hpp"
#include "url/url.hpp"

namespace {

const shell::RuntimeAuthority& authority() {
    static const auto context = kestro_lib::build_context({});
    return *context.runtime_authority;
}

shell::PageOrigin page(std::string_view url) {
    return shell::classify_page(*kurl::parse_url(url));
}

// One check per iteration; `admitted` says which path it is meant to take, so that a change in the
// grant does not silently turn the figure into a different case.
void check_access(benchmark::State& state, std::string_view key, const shell::PageOrigin& origin,
                  bool admitted) {
    const auto& auth = authority();
    if (shell::resolve_page_access(auth, key, "main", "main", origin).has_value() != admitted) {
        state.SkipWithError("the check does not take the intended path");
        return;
    }
    for (auto _ : state) {
        auto grants = shell::resolve_page_access(auth, key, "main", "main", origin);
        benchmark::DoNotOptimize(grants);
    }
}

void BM_ResolveAccess_AllowedKeyDevelopmentOrigin(benchmark::State& state) {
    check_access(state, "plugin:window|set_focus",
                 page(std::string(kestro_lib::kDevelopmentOrigin) + "/settings/profile"), true);
}

void BM_ResolveAccess_RefusedKey(benchmark::State& state) {
    check_access(state, "plugin:fs|remove",
                 page(std::string(kestro_lib::kDevelopmentOrigin) + "/settings/profile"), false);
}

void BM_ResolveAccess_ForeignOrigin(benchmark::State& state) {
    check_access(state, "plugin:window|set_focus", page("https://example.com/settings/profile"),
                 false);
}

void BM_BuildContext(benchmark::State& state) {
    for (auto _ : state) {
        auto context = kestro_lib::build_context({});
        benchmark::DoNotOptimize(context);
    }
}

}  // namespace

BENCHMARK(BM_ResolveAccess_AllowedKeyDevelopmentOrigin);
BENCHMARK(BM_ResolveAccess_RefusedKey);
BENCHMARK(BM_ResolveAccess_ForeignOrigin);
BENCHMARK(BM_BuildContext)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
