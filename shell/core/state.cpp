// The typed state registry: one shared value per type.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "app_core.hpp"
#include "shell/app.hpp"

namespace shell::detail {

std::string demangle(const char* name) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the pointer is freed with std::free.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    // When demangling fails (status not 0), the raw name is returned so the message still names
    // something.
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

std::shared_ptr<void> find_state(const ShellApp& app, std::type_index type) {
    auto& core = app.core();
    std::lock_guard lock(core.state_mutex);
    auto it = core.states.find(type);
    return it == core.states.end() ? nullptr : it->second;
}

bool insert_state(const ShellApp& app, std::type_index type, std::shared_ptr<void> value) {
    auto& core = app.core();
    std::lock_guard lock(core.state_mutex);
    // emplace never overwrites: a second value for a type already present is refused with false
    // and the first is kept.
    return core.states.emplace(type, std::move(value)).second;
}

void missing_state(std::type_index type) {
    throw StateMissing("state not managed for type " + demangle(type.name()));
}

}  // namespace shell::detail
