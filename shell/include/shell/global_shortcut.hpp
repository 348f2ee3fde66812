#pragma once
// System-wide keyboard shortcuts.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/app.hpp"

namespace shell {

enum class Modifier : std::uint32_t { Shift = 1, Control = 2, Alt = 4, Super = 8 };

struct Shortcut {
    std::uint32_t modifiers = 0;  // Modifier bits
    std::string code;             // physical key code name, for example "KeyK"
    std::uint32_t id = 0;         // derived from modifiers and code

    Shortcut() = default;
    Shortcut(std::uint32_t mods, std::string key_code);
    friend bool operator==(const Shortcut& a, const Shortcut& b) {
        return a.modifiers == b.modifiers && a.code == b.code && a.id == b.id;
    }
};

enum class ShortcutPhase { Pressed, Released };

using ShortcutHandler =
    std::function<void(const ShellApp& app, const Shortcut& shortcut, ShortcutPhase phase)>;

// The service with its one service-wide handler.
std::shared_ptr<Plugin> make_global_shortcut_plugin(ShortcutHandler handler);
// Registers with the system on the main thread and waits for the answer.
Status register_global_shortcut(const ShellApp& app, const Shortcut& shortcut);

}  // namespace shell
