// Global shortcuts: passive key grabs on the root window, read through a GDK event filter.
#include <utility>

#include "gtk_backend.hpp"
#include "shortcut_keys.hpp"
#include "x11_keys.hpp"

namespace shell::gtk {

// The backend's grabs, released with it; `handlers` runs parallel to `keys`.
struct KeyGrabs {
    GObjectPtr<GdkWindow> root;
    std::vector<GrabbedKey> keys;
    std::vector<std::function<void(ShortcutPhase)>> handlers;

    explicit KeyGrabs(GdkWindow* root_window);
    ~KeyGrabs();
    KeyGrabs(const KeyGrabs&) = delete;
    KeyGrabs& operator=(const KeyGrabs&) = delete;
};

namespace {

// One physical press is one press and one release, however long the keys are held.
GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto key = x_key_event(xevent);
    if (!key) return GDK_FILTER_CONTINUE;
    auto& grabs = *static_cast<KeyGrabs*>(data);
    auto route =
        route_key_event(grabs.keys, key->pressed, key->keycode, key->state, key->repeat_release);
    if (!route) return GDK_FILTER_CONTINUE;
    if (route->repeat) return GDK_FILTER_REMOVE;
    // A copy: the handler may grab another shortcut and move the list.
    auto on_event = grabs.handlers[route->grab];
    if (on_event) on_event(key->pressed ? ShortcutPhase::Pressed : ShortcutPhase::Released);
    return GDK_FILTER_REMOVE;
}

}  // namespace

KeyGrabs::KeyGrabs(GdkWindow* root_window) : root(GObjectPtr<GdkWindow>::ref(root_window)) {
    // GDK asks for this too; without it the filter still tells repeats by their queued press.
    x_detect_auto_repeat(root.get());
    gdk_window_add_filter(root.get(), on_root_event, this);
}

KeyGrabs::~KeyGrabs() {
    gdk_window_remove_filter(root.get(), on_root_event, this);
    for (const auto& key : keys) x_ungrab_key(root.get(), key.keycode, lock_variants(key.mask));
}

Status GtkBackend::grab_shortcut(const Shortcut& shortcut,
                                 std::function<void(ShortcutPhase phase)> on_event) {
    GdkWindow* root = x_root_window();
    if (!root) return make_error("global shortcuts need an X11 display");
    const std::string label = shortcut_label(shortcut);
    auto keysym = keysym_for_code(shortcut.code);
    if (!keysym) return make_error("the key of " + label + " cannot be grabbed");
    const std::uint32_t keycode = x_keycode_for(root, *keysym);
    if (keycode == 0) return make_error("no key of this keyboard gives " + label);

    const std::uint32_t mask = x_modifier_mask(shortcut.modifiers);
    if (!x_grab_key(root, keycode, lock_variants(mask))) {
        return make_error(label + " is already grabbed by another application");
    }
    if (!key_grabs_) key_grabs_ = std::make_shared<KeyGrabs>(root);
    key_grabs_->keys.push_back(GrabbedKey{keycode, mask});
    key_grabs_->handlers.push_back(std::move(on_event));
    return {};
}

}  // namespace shell::gtk
