// The application menu: a GMenuModel menubar whose plain items all go through one action.
#include <gdk/gdk.h>

#include "gtk_backend.hpp"
#include "menu_actions.hpp"
#include "webkit_compat.hpp"

namespace shell::gtk {

namespace {

// Every enabled Item node targets "app.menu-item" and carries its id as the string parameter. A
// single handler (on_item) can therefore serve every plain item and pass the id on to the program.
constexpr const char* kItemAction = "menu-item";
// Disabled items point at an action that exists but is disabled, which greys them out.
constexpr const char* kDisabledItemAction = "menu-item-disabled";

// Every handler in kActions is registered with the GtkBackend as its user data (see
// install_app_menu), so this cast recovers it.
GtkBackend& backend_of(gpointer data) {
    return *static_cast<GtkBackend*>(data);
}

// The active window wins. Otherwise the first visible window in backend.windows() order is used.
// With neither, it returns null, and every handler that uses it then does nothing.
WindowState* target_window(GtkBackend& backend) {
    if (WindowState* active = backend.active_window()) return active;
    for (WindowState* state : backend.windows()) {
        if (gtk_widget_get_visible(GTK_WIDGET(state->window))) return state;
    }
    return nullptr;
}

// With no target window the editing command is dropped. Otherwise it runs on that window's web
// view.
void edit(gpointer data, const char* command) {
    if (WindowState* state = target_window(backend_of(data))) {
        webkit_web_view_execute_editing_command(state->view, command);
    }
}

// The parameter is the "s" string that append_entries set as the item's target. If no menu_event
// callback is set, the click is ignored.
void on_item(GSimpleAction*, GVariant* parameter, gpointer data) {
    const auto& callbacks = backend_of(data).app_callbacks();
    if (callbacks.menu_event) callbacks.menu_event(g_variant_get_string(parameter, nullptr));
}

// The installed icon when the theme has it (sharp at the dialog's size); otherwise, from the build
// tree, the context's window icon. Without either GTK shows its broken-image icon.
void set_about_logo(GtkAboutDialog* dialog, const GtkBackend& backend) {
    // g_get_prgname may be null, and the theme lookup is then skipped.
    const char* name = g_get_prgname();
    if (name && gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), name)) {
        gtk_about_dialog_set_logo_icon_name(dialog, name);
    } else if (GdkPixbuf* icon = backend.window_icon()) {
        constexpr int kLogoSize = 64;
        // A scaled copy at 64x64 is preferred. If scaling returns null, the unscaled window icon
        // is used as it is.
        auto logo =
            adopt_object(gdk_pixbuf_scale_simple(icon, kLogoSize, kLogoSize, GDK_INTERP_BILINEAR));
        gtk_about_dialog_set_logo(dialog, logo ? logo.get() : icon);
    }
}

// Nothing opens before a menu has been installed, because the package name and version come from
// the MenuState. The dialog is transient for the target window when there is one.
void on_about(GSimpleAction*, GVariant*, gpointer data) {
    GtkBackend& backend = backend_of(data);
    const MenuState* menu = backend.menu_state();
    if (!menu) return;
    const std::string version = format_version(menu->package.version);
    GtkWidget* dialog = gtk_about_dialog_new();
    gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(dialog), menu->package.name.c_str());
    gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(dialog), version.c_str());
    set_about_logo(GTK_ABOUT_DIALOG(dialog), backend);
    if (WindowState* state = target_window(backend)) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), state->window);
    }
    // Any response, including the dialog's close button, destroys the dialog, so each About click
    // builds and frees its own.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_window_present(GTK_WINDOW(dialog));
}

// Every window of the backend is hidden, not just the target one.
void on_hide(GSimpleAction*, GVariant*, gpointer data) {
    for (WindowState* state : backend_of(data).windows())
        gtk_widget_hide(GTK_WIDGET(state->window));
}

void on_quit(GSimpleAction*, GVariant*, gpointer data) {
    backend_of(data).quit(0);
}

// Goes through delete-event like a window-manager close, so the program's close handler decides.
void on_close_window(GSimpleAction*, GVariant*, gpointer data) {
    if (WindowState* state = target_window(backend_of(data))) gtk_window_close(state->window);
}

void on_undo(GSimpleAction*, GVariant*, gpointer data) {
    edit(data, WEBKIT_EDITING_COMMAND_UNDO);
}
void on_redo(GSimpleAction*, GVariant*, gpointer data) {
    edit(data, WEBKIT_EDITING_COMMAND_REDO);
}
void on_cut(GSimpleAction*, GVariant*, gpointer data) {
    edit(data, WEBKIT_EDITING_COMMAND_CUT);
}
void on_copy(GSimpleAction*, GVariant*, gpointer data) {
    edit(data, WEBKIT_EDITING_COMMAND_COPY);
}
void on_paste(GSimpleAction*, GVariant*, gpointer data) {
    edit(data, WEBKIT_EDITING_COMMAND_PASTE);
}
void on_select_all(GSimpleAction*, GVariant*, gpointer data) {
    edit(data, WEBKIT_EDITING_COMMAND_SELECT_ALL);
}

void on_minimize(GSimpleAction*, GVariant*, gpointer data) {
    if (WindowState* state = target_window(backend_of(data))) gtk_window_iconify(state->window);
}

void on_maximize(GSimpleAction*, GVariant*, gpointer data) {
    WindowState* state = target_window(backend_of(data));
    if (!state) return;
    if (gtk_window_is_maximized(state->window)) {
        gtk_window_unmaximize(state->window);
    } else {
        gtk_window_maximize(state->window);
    }
}

void on_fullscreen(GSimpleAction*, GVariant*, gpointer data) {
    WindowState* state = target_window(backend_of(data));
    if (!state) return;
    // The GdkWindow is null before the widget is realised. That case counts as not fullscreen, so
    // fullscreen is requested.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(state->window));
    const bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
    if (full) {
        gtk_window_unfullscreen(state->window);
    } else {
        gtk_window_fullscreen(state->window);
    }
}

// The action names must equal the Predefined::name values in menu_actions.cpp, because
// append_entries builds "app." + p->name. The disabled item action has no handler, and
// install_app_menu disables it after registering.
const GActionEntry kActions[] = {
    {kItemAction, on_item, "s", nullptr, nullptr, {}},
    {kDisabledItemAction, nullptr, "s", nullptr, nullptr, {}},
    {"about", on_about, nullptr, nullptr, nullptr, {}},
    {"hide", on_hide, nullptr, nullptr, nullptr, {}},
    {"quit", on_quit, nullptr, nullptr, nullptr, {}},
    {"close-window", on_close_window, nullptr, nullptr, nullptr, {}},
    {"undo", on_undo, nullptr, nullptr, nullptr, {}},
    {"redo", on_redo, nullptr, nullptr, nullptr, {}},
    {"cut", on_cut, nullptr, nullptr, nullptr, {}},
    {"copy", on_copy, nullptr, nullptr, nullptr, {}},
    {"paste", on_paste, nullptr, nullptr, nullptr, {}},
    {"select-all", on_select_all, nullptr, nullptr, nullptr, {}},
    {"minimize", on_minimize, nullptr, nullptr, nullptr, {}},
    {"maximize", on_maximize, nullptr, nullptr, nullptr, {}},
    {"fullscreen", on_fullscreen, nullptr, nullptr, nullptr, {}},
};

// Accelerators are gathered over the whole tree while the model is built. install_app_menu can
// then register them in one pass and keep them for removal later.
struct MenuBuild {
    std::vector<std::pair<std::string, std::string>> accels;  // detailed action, accelerator
};

// Declared ahead because build_submenu and append_entries call each other.
void append_entries(GMenu* menu, const std::vector<MenuEntry>& entries, MenuBuild& build);

// A submenu is a list of sections; a separator closes one and opens the next.
GObjectPtr<GMenu> build_submenu(const std::vector<MenuEntry>& children, MenuBuild& build) {
    // Example: children [Cut, Copy, Separator, Paste] give two sections, {Cut, Copy} and {Paste}.
    // A leading, trailing or repeated separator adds no empty section, because flush skips an
    // empty list. Null children are dropped.
    auto menu = adopt_object(g_menu_new());
    std::vector<MenuEntry> section;
    auto flush = [&] {
        if (section.empty()) return;
        auto part = adopt_object(g_menu_new());
        append_entries(part.get(), section, build);
        g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(part.get()));
        section.clear();
    };
    for (const auto& child : children) {
        if (child && child->kind == MenuNode::Kind::Predefined &&
            child->action == PredefinedAction::Separator) {
            flush();
        } else if (child) {
            section.push_back(child);
        }
    }
    flush();
    return menu;
}

void append_entries(GMenu* menu, const std::vector<MenuEntry>& entries, MenuBuild& build) {
    for (const auto& node : entries) {
        // Nodes here are never null: build_submenu drops null children, and install_app_menu
        // passes only entries that menu_entry_shown accepts.
        switch (node->kind) {
            case MenuNode::Kind::Submenu: {
                if (!menu_entry_shown(node)) break;  // Help, until something is put in it
                auto sub = build_submenu(node->children, build);
                g_menu_append_submenu(menu, node->text.c_str(), G_MENU_MODEL(sub.get()));
                break;
            }
            case MenuNode::Kind::Item: {
                // A disabled item keeps its id target but points at the disabled action, so GTK
                // greys it out and it cannot fire.
                const char* action = node->enabled ? kItemAction : kDisabledItemAction;
                auto detailed = std::string("app.") + action;
                auto item = adopt_object(g_menu_item_new(node->text.c_str(), nullptr));
                g_menu_item_set_action_and_target_value(item.get(), detailed.c_str(),
                                                        g_variant_new_string(node->id.c_str()));
                g_menu_append_item(menu, item.get());
                if (node->accelerator && node->enabled) {
                    // The accelerator is bound to the detailed name with its target, for example
                    // app.menu-item('save'). A key then fires that one item, not every item
                    // sharing the action. Disabled items get no accelerator.
                    auto name = adopt_string(g_action_print_detailed_name(
                        detailed.c_str(), g_variant_new_string(node->id.c_str())));
                    build.accels.emplace_back(name.get(), *node->accelerator);
                }
                break;
            }
            case MenuNode::Kind::Predefined: {
                // Predefined actions without a table entry are left out here, such as a separator
                // at the top level.
                const Predefined* p = find_predefined(node->action);
                if (!p) break;
                const std::string detailed = std::string("app.") + p->name;
                // Empty text falls back to the table label, for example Maximize shows "Zoom".
                const char* text = node->text.empty() ? p->fallback : node->text.c_str();
                g_menu_append(menu, text, detailed.c_str());
                if (node->accelerator) build.accels.emplace_back(detailed, *node->accelerator);
                break;
            }
        }
    }
}

constexpr const char* kMenubarWindowClass = "kestro-menubar-window";

// A transparent window paints no background, and the menubar has none of its own: without a
// compositor it shows black behind the theme's text. The menubar widget is the window's internal
// child and is made anew with the model, so the rule goes to the screen, keyed by a class.
void paint_menubar(GtkWindow* window) {
    // The static initialiser runs once per process, so the CSS provider is added to the default
    // screen only once. Later calls only tag the window with the class.
    static const bool installed = [] {
        const std::string css = std::string("window.") + kMenubarWindowClass +
                                " > menubar { background-color: @theme_bg_color; }";
        auto provider = adopt_object(gtk_css_provider_new());
        gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                                  GTK_STYLE_PROVIDER(provider.get()),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return true;
    }();
    (void)installed;
    gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                kMenubarWindowClass);
}

}  // namespace

// Returns an error and leaves slot untouched when there is no GtkApplication. The new MenuState
// replaces slot only at the end.
Status install_app_menu(GtkBackend& backend, std::unique_ptr<MenuState>& slot, const Menu& menu,
                        const PackageInformation& package) {
    GtkApplication* app = backend.application();
    if (!app) return make_error("the event loop is not running");

    auto state = std::make_unique<MenuState>();
    state->package = package;
    MenuBuild build;
    state->menubar = adopt_object(g_menu_new());
    // Each top-level entry goes in as a one-element list. Entries that menu_entry_shown rejects,
    // such as an empty submenu, are skipped.
    for (const auto& entry : menu.items) {
        if (menu_entry_shown(entry)) append_entries(state->menubar.get(), {entry}, build);
    }

    // Registering again on a later install replaces the actions of the same names. That is why the
    // disabled action has to be switched off again on every install.
    g_action_map_add_action_entries(G_ACTION_MAP(app), kActions, G_N_ELEMENTS(kActions), &backend);
    GAction* disabled = g_action_map_lookup_action(G_ACTION_MAP(app), kDisabledItemAction);
    g_simple_action_set_enabled(G_SIMPLE_ACTION(disabled), FALSE);

    // Accelerators of the menu this one replaces go with it.
    if (slot) {
        // The old accelerators are cleared before the new ones are set. In the other order, an
        // action bound in both menus would lose its new accelerator.
        for (const auto& [action, accel] : slot->accels) {
            const char* none[] = {nullptr};
            gtk_application_set_accels_for_action(app, action.c_str(), none);
        }
    }
    for (const auto& [action, accel] : build.accels) {
        const char* accels[] = {accel.c_str(), nullptr};
        gtk_application_set_accels_for_action(app, action.c_str(), accels);
    }
    // Kept in the MenuState so that the next install can clear exactly these bindings.
    state->accels = std::move(build.accels);
    gtk_application_set_menubar(app, G_MENU_MODEL(state->menubar.get()));
    // A window made before the menu has just got its menubar.
    for (WindowState* window : backend.windows()) fit_to_web_view(*window);
    slot = std::move(state);
    return {};
}

void apply_menubar(GtkBackend&, WindowState& state) {
    // Only the window whose label equals kMenubarWindowLabel shows the menubar. Every other window
    // has it turned off.
    const bool shown = state.label == kMenubarWindowLabel;
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(state.window), shown);
    if (shown) paint_menubar(state.window);
}

Status GtkBackend::set_app_menu(const Menu& menu, const PackageInformation& package) {
    // Before the primary window exists, the menu is kept in pending_menu_ and success is returned.
    // A second call before then replaces the first, because emplace destroys the held value.
    if (!primary_) {
        pending_menu_.emplace(menu, package);
        return {};
    }
    return install_app_menu(*this, menu_, menu, package);
}

}  // namespace shell::gtk
