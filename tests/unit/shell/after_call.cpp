// The calls are taken over in this executable, where they come before the C library's; each
// passes on to the next definition (the C library's, or a sanitizer's).
#include "after_call.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace shell::testing {
namespace {

std::atomic<const std::function<void()>*> steps[2];

void run_step(Call call) {
    const auto* step = steps[static_cast<int>(call)].load();
    if (!step) return;
    const int saved = errno;
    (*step)();
    errno = saved;
}

template <typename Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

AfterCall::AfterCall(Call call, std::function<void()> step) : call_(call), step_(std::move(step)) {
    steps[static_cast<int>(call_)] = &step_;
}

AfterCall::~AfterCall() {
    steps[static_cast<int>(call_)] = nullptr;
}

}  // namespace shell::testing

extern "C" int mkostemp(char* pattern, int flags) {
    static const auto next = shell::testing::next_definition<int (*)(char*, int)>("mkostemp");
    const int fd = next(pattern, flags);
    if (fd >= 0) shell::testing::run_step(shell::testing::Call::Mkostemp);
    return fd;
}

extern "C" int linkat(int old_dir, const char* old_path, int new_dir, const char* new_path,
                      int flags) noexcept {
    static const auto next =
        shell::testing::next_definition<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int linked = next(old_dir, old_path, new_dir, new_path, flags);
    if (linked == 0) shell::testing::run_step(shell::testing::Call::Linkat);
    return linked;
}
