// The page-visible resource table and the command set "resources".
#include "resources.hpp"

#include <vector>

#include "app_core.hpp"
#include "command_args.hpp"
#include "shell/commands.hpp"

namespace shell::detail {

// Ids come from one counter shared by every owner, so an id is never handed out twice while the
// counter lasts; the key pairs owner with id, so a page only reaches entries made under its own
// label.
ResourceId ResourceTable::add(std::string_view owner, std::shared_ptr<Resource> resource) {
    std::lock_guard lock(mutex_);
    const ResourceId id = next_++;
    items_.emplace(std::pair{std::string(owner), id}, std::move(resource));
    return id;
}

// A copy of the shared pointer is returned, so the resource stays alive for the caller even if
// another thread closes it right after the lock is released.
std::shared_ptr<Resource> ResourceTable::find(std::string_view owner, ResourceId id) const {
    std::lock_guard lock(mutex_);
    const auto it = items_.find(std::pair{std::string(owner), id});
    return it == items_.end() ? nullptr : it->second;
}

bool ResourceTable::close(std::string_view owner, ResourceId id) {
    // Declared before the lock guard, so it is destroyed after the lock is released; the
    // resource's destructor then runs without mutex_ held and cannot deadlock by calling back into
    // the table.
    std::shared_ptr<Resource> closed;  // released outside the lock
    std::lock_guard lock(mutex_);
    const auto it = items_.find(std::pair{std::string(owner), id});
    if (it == items_.end()) return false;
    closed = std::move(it->second);
    items_.erase(it);
    return true;
}

void ResourceTable::drop_owner(std::string_view owner) {
    // Same reason as in close: the dropped resources are destroyed only after the lock is
    // released.
    std::vector<std::shared_ptr<Resource>> dropped;
    std::lock_guard lock(mutex_);
    for (auto it = items_.begin(); it != items_.end();) {
        if (it->first.first == owner) {
            dropped.push_back(std::move(it->second));
            // Erase returns the following element, so the scan goes on without skipping or reusing
            // a dead iterator.
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

class ResourcesPlugin : public Plugin {
  public:
    std::string name() const override { return "resources"; }
    bool handle_command(CommandRequest& request) override {
        if (command_name(request.command) != "close") return false;
        std::uint64_t rid = 0;
        if (!read_unsigned(request, "rid", rid)) return true;
        auto& table = request.webview.app().core().resources;
        // The range check comes first so the cast never truncates: 4294967301 (2^32 + 5) would
        // otherwise close resource 5.
        if (rid > UINT32_MAX ||
            !table.close(request.webview.label(), static_cast<ResourceId>(rid))) {
            reject_command(request, "resource not found");
        } else {
            resolve_command(request, nullptr);
        }
        return true;
    }
};

}  // namespace

std::shared_ptr<Plugin> make_resources_plugin() {
    return std::make_shared<ResourcesPlugin>();
}

}  // namespace shell::detail
