#pragma once
// Native objects that pages hold by number (open files): each belongs to the window whose page
// made it and goes away with that page.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace shell::detail {

class Resource {
  public:
    virtual ~Resource() = default;
};

using ResourceId = std::uint32_t;

class ResourceTable {
  public:
    ResourceId add(std::string_view owner, std::shared_ptr<Resource> resource);
    // The owner's resource of that kind; null when there is none (or another kind).
    template <class T>
    std::shared_ptr<T> get(std::string_view owner, ResourceId id) const {
        return std::dynamic_pointer_cast<T>(find(owner, id));
    }
    bool close(std::string_view owner, ResourceId id);
    // Everything a window's page held; called when a new document replaces the page.
    void drop_owner(std::string_view owner);

  private:
    std::shared_ptr<Resource> find(std::string_view owner, ResourceId id) const;

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, ResourceId>, std::shared_ptr<Resource>, std::less<>> items_;
    ResourceId next_ = 1;
};

}  // namespace shell::detail
