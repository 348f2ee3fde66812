// The tray icon: built by the loop; its menu items join the application's menu events.
#include "shell/tray.hpp"

#include "app_core.hpp"

namespace shell {

void set_tray_menu_event_handler(TrayBuilder& builder, MenuEventHandler handler) {
    builder.on_menu_event = std::move(handler);
}

void set_tray_pointer_handler(TrayBuilder& builder, TrayPointerHandler handler) {
    builder.on_pointer_event = std::move(handler);
}

Result<TrayIcon> build_tray(const ShellApp& app, TrayBuilder builder) {
    // The tray's menu handler is one more handler of the application's single list.
    if (builder.on_menu_event) set_menu_event_handler(app, std::move(builder.on_menu_event));
    std::weak_ptr<detail::AppCore> weak = app.core_ptr();
    auto pointer = detail::guarded(
        [weak, handler = std::move(builder.on_pointer_event)](const TrayPointerEvent& e) {
            auto app = detail::lock_app(weak);
            if (app && handler) handler(app, e);
        });
    auto menu_item = detail::guarded([weak](const std::string& id) {
        auto app = detail::lock_app(weak);
        if (app) detail::dispatch_menu_event(app, id);
    });
    auto id = run_on_main_thread_and_wait<std::uint64_t>(
        app, [core = app.core_ptr(), b = std::move(builder), pointer, menu_item] {
            return core->backend->create_tray(b.icon, b.icon_is_template, b.menu,
                                              b.menu_on_left_click, pointer, menu_item);
        });
    if (!id) return id.error();
    return TrayIcon{*id};
}

}  // namespace shell
