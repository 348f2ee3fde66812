#pragma once
// Which menu entries the menubar can show, and the actions behind the predefined ones.
#include "shell/menu.hpp"

namespace shell::gtk {

struct Predefined {
    PredefinedAction action;
    const char* name;      // the "app." action
    const char* fallback;  // shown when the node has no text of its own
};

// Null for the predefined entries that have nothing to do on X11 (and for the separator).
const Predefined* find_predefined(PredefinedAction action);

// False for an entry that would show nothing: a submenu holding nothing shown (GTK would still
// open an empty pop-up for it), a separator, a predefined entry without an action, a null entry.
bool menu_entry_shown(const MenuEntry& entry);

}  // namespace shell::gtk
