// System-wide keyboard shortcuts: one service-wide handler, grabs made by the loop.
#include "shell/global_shortcut.hpp"

#include <mutex>
#include <vector>

#include "app_core.hpp"

namespace shell {

Shortcut::Shortcut(std::uint32_t mods, std::string key_code)
    : modifiers(mods), code(std::move(key_code)) {
    // FNV-1a over the modifier bits and the key code: stable across runs.
    std::uint32_t h = 2166136261u;
    // This is 32-bit FNV-1a. The modifiers are fed low byte first, four bytes, then the key code's
    // bytes. Equal shortcuts get equal ids; distinct ones can still collide.
    auto mix = [&h](unsigned char c) {
        h ^= c;
        h *= 16777619u;
    };
    for (int i = 0; i < 4; ++i) mix(static_cast<unsigned char>(modifiers >> (8 * i)));
    for (char c : code) mix(static_cast<unsigned char>(c));
    id = h;
}

namespace {

constexpr const char* kPluginName = "global-shortcut";

class GlobalShortcutPlugin : public Plugin {
  public:
    explicit GlobalShortcutPlugin(ShortcutHandler handler)
        : handler_(std::make_shared<ShortcutHandler>(std::move(handler))) {}
    std::string name() const override { return kPluginName; }

    const std::shared_ptr<ShortcutHandler>& handler() const { return handler_; }

    // False when the shortcut is registered already.
    bool claim(const Shortcut& s) {
        std::lock_guard lock(mutex_);
        for (const auto& r : registered_) {
            if (r == s) return false;
        }
        registered_.push_back(s);
        return true;
    }
    void release(const Shortcut& s) {
        std::lock_guard lock(mutex_);
        std::erase(registered_, s);
    }

  private:
    std::shared_ptr<ShortcutHandler> handler_;
    std::mutex mutex_;
    std::vector<Shortcut> registered_;
};

}  // namespace

std::shared_ptr<Plugin> make_global_shortcut_plugin(ShortcutHandler handler) {
    return std::make_shared<GlobalShortcutPlugin>(std::move(handler));
}

Status register_global_shortcut(const ShellApp& app, const Shortcut& shortcut) {
    auto plugin = get_plugin<GlobalShortcutPlugin>(app, kPluginName);
    if (!plugin) return make_error("the global-shortcut plugin is not registered");
    // Claiming before the grab makes a second registration of the same shortcut fail at once, even
    // while the first grab is still pending.
    if (!plugin->claim(shortcut)) return make_error("the shortcut is registered already");
    // A weak_ptr keeps the grab's callback from holding the core alive. Once the app is gone,
    // events are dropped.
    std::weak_ptr<detail::AppCore> weak = app.core_ptr();
    auto on_event = detail::guarded([weak, handler = plugin->handler(), shortcut](ShortcutPhase p) {
        auto app = detail::lock_app(weak);
        // *handler tests that the shared handler function is non-empty.
        if (app && *handler) (*handler)(app, shortcut, p);
    });
    // Blocks until the main loop has tried the grab.
    auto grabbed = run_on_main_thread_and_wait<void>(
        app, [core = app.core_ptr(), shortcut, on_event]() -> Status {
            return core->backend->grab_shortcut(shortcut, on_event);
        });
    // A failed grab gives the claim back, so the shortcut can be registered again later.
    if (!grabbed) plugin->release(shortcut);
    return grabbed;
}

}  // namespace shell
