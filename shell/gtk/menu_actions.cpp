/*
 * Maps each predefined menu action to the "app." action name that menu.cpp registers and to a
 * fallback label. It also decides which menu entries the menubar can show. find_predefined scans a
 * fixed table in order. menu_entry_shown relies on it for predefined entries and recurses through
 * submenus, so a submenu appears only when some entry below it would.
 */
#include "menu_actions.hpp"

#include <algorithm>

namespace shell::gtk {

namespace {

// Separator, HideOthers and ShowAll are absent, so find_predefined returns null for them.
constexpr Predefined kPredefined[] = {
    {PredefinedAction::About, "about", "About"},
    {PredefinedAction::Hide, "hide", "Hide"},
    {PredefinedAction::Quit, "quit", "Quit"},
    {PredefinedAction::CloseWindow, "close-window", "Close Window"},
    {PredefinedAction::Undo, "undo", "Undo"},
    {PredefinedAction::Redo, "redo", "Redo"},
    {PredefinedAction::Cut, "cut", "Cut"},
    {PredefinedAction::Copy, "copy", "Copy"},
    {PredefinedAction::Paste, "paste", "Paste"},
    {PredefinedAction::SelectAll, "select-all", "Select All"},
    {PredefinedAction::Minimize, "minimize", "Minimize"},
    {PredefinedAction::Maximize, "maximize", "Zoom"},
    {PredefinedAction::Fullscreen, "fullscreen", "Toggle Full Screen"},
};

}  // namespace

const Predefined* find_predefined(PredefinedAction action) {
    for (const auto& p : kPredefined) {
        if (p.action == action) return &p;
    }
    return nullptr;  // HideOthers and ShowAll speak of other applications: nothing on X11
}

bool menu_entry_shown(const MenuEntry& entry) {
    if (!entry) return false;
    switch (entry->kind) {
        case MenuNode::Kind::Item:
            return true;
        case MenuNode::Kind::Predefined:
            return find_predefined(entry->action) != nullptr;
        case MenuNode::Kind::Submenu:
            // Example: a submenu holding only a separator gives false. The separator is not in the
            // table, so the submenu is not shown.
            return std::ranges::any_of(entry->children, menu_entry_shown);
    }
    return false;
}

}  // namespace shell::gtk
