#pragma once
// The tray (status) icon with its menu.
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>

#include "shell/app.hpp"
#include "shell/image.hpp"
#include "shell/menu.hpp"

namespace shell {

struct TrayPointerEvent {
    enum class Kind { Click, DoubleClick, Enter, Move, Leave };
    enum class Button { Left, Right, Middle };
    enum class ButtonState { Down, Up };
    Kind kind = Kind::Click;
    Button button = Button::Left;
    ButtonState state = ButtonState::Up;
};

using TrayPointerHandler = std::function<void(const ShellApp& app, const TrayPointerEvent& e)>;

struct TrayBuilder {
    RgbaImage icon;
    bool icon_is_template = false;  // drawn in the panel's foreground colour, from the alpha alone
    std::optional<Menu> menu;
    bool menu_on_left_click = true;
    MenuEventHandler on_menu_event;
    TrayPointerHandler on_pointer_event;
};

struct TrayIcon {
    std::uint64_t id = 0;
};

void set_tray_menu_event_handler(TrayBuilder& builder, MenuEventHandler handler);
void set_tray_pointer_handler(TrayBuilder& builder, TrayPointerHandler handler);
// The shell keeps the tray for the life of the application.
Result<TrayIcon> build_tray(const ShellApp& app, TrayBuilder builder);

}  // namespace shell
