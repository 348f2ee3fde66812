// The application menu: the default model, building and editing entries, installing, events.
#include "shell/menu.hpp"

#include "app_core.hpp"

namespace shell {

namespace {

MenuEntry predefined(PredefinedAction action, std::string text,
                     std::optional<std::string> accelerator = std::nullopt) {
    auto node = std::make_shared<MenuNode>();
    node->kind = MenuNode::Kind::Predefined;
    node->action = action;
    node->text = std::move(text);
    node->accelerator = std::move(accelerator);
    return node;
}

MenuEntry separator() {
    return predefined(PredefinedAction::Separator, {});
}

MenuEntry submenu(std::string title, std::vector<MenuEntry> children) {
    auto node = std::make_shared<MenuNode>();
    node->kind = MenuNode::Kind::Submenu;
    node->text = std::move(title);
    node->children = std::move(children);
    return node;
}

}  // namespace

// Builds the app-name, File, Edit, View, Window and Help submenus. Close Window appears twice, but
// each `predefined` call makes its own node, so the two entries share nothing. Help starts with no
// children and is still a Submenu node, so `insert_menu_item` can add to it.
Result<Menu> build_default_menu(const ShellApp& app) {
    const std::string& name = package_info(app).name;
    using A = PredefinedAction;
    Menu menu;
    menu.items = {
        submenu(name, {predefined(A::About, "About " + name), separator(),
                       predefined(A::Hide, "Hide " + name, "<Control>h"),
                       predefined(A::Quit, "Quit " + name, "<Control>q")}),
        submenu("File", {predefined(A::CloseWindow, "Close Window", "<Control>w")}),
        submenu("Edit",
                {predefined(A::Undo, "Undo", "<Control>z"),
                 predefined(A::Redo, "Redo", "<Control><Shift>z"), separator(),
                 predefined(A::Cut, "Cut", "<Control>x"), predefined(A::Copy, "Copy", "<Control>c"),
                 predefined(A::Paste, "Paste", "<Control>v"),
                 predefined(A::SelectAll, "Select All", "<Control>a")}),
        submenu("View", {predefined(A::Fullscreen, "Toggle Full Screen", "F11")}),
        submenu("Window", {predefined(A::Minimize, "Minimize", "<Control>m"),
                           predefined(A::Maximize, "Maximize"), separator(),
                           predefined(A::CloseWindow, "Close Window", "<Control>w")}),
        submenu("Help", {}),
    };
    return menu;
}

// `app` is unused. Only the identifier is checked: an empty `id` is refused, while empty `text` is
// accepted.
Result<MenuEntry> build_menu_item(const ShellApp& app, std::string id, std::string text) {
    (void)app;
    if (id.empty()) return make_error("a menu item needs an identifier");
    auto node = std::make_shared<MenuNode>();
    node->kind = MenuNode::Kind::Item;
    node->id = std::move(id);
    node->text = std::move(text);
    return MenuEntry(node);
}

// The vector is copied, but entries are shared handles. Inserting into a returned submenu changes
// that submenu's node wherever else it is held.
Result<std::vector<MenuEntry>> list_menu_items(const Menu& menu) {
    return menu.items;
}

Result<std::string> get_submenu_text(const MenuEntry& entry) {
    // A null entry is refused here too, before `kind` is read through it.
    if (!entry || entry->kind != MenuNode::Kind::Submenu) {
        return make_error("the menu entry is not a submenu");
    }
    return entry->text;
}

Status insert_menu_item(const MenuEntry& submenu, MenuEntry item, std::size_t position) {
    if (!submenu || submenu->kind != MenuNode::Kind::Submenu) {
        return make_error("cannot insert into a menu entry that is not a submenu");
    }
    if (!item) return make_error("cannot insert an empty menu entry");
    // Position equal to the child count appends. With 3 children, positions 0 to 3 insert and 4 is
    // refused.
    if (position > submenu->children.size()) {
        return make_error("menu position " + std::to_string(position) + " is past the end (" +
                          std::to_string(submenu->children.size()) + " entries)");
    }
    // The cast is needed because iterator arithmetic takes a signed difference type.
    submenu->children.insert(submenu->children.begin() + static_cast<std::ptrdiff_t>(position),
                             std::move(item));
    return {};
}

Result<Menu> build_menu(const ShellApp& app, std::vector<MenuEntry> items) {
    (void)app;
    // Every entry is checked for null before the menu is built; an empty list gives an empty menu.
    for (const auto& item : items) {
        if (!item) return make_error("a menu cannot hold an empty entry");
    }
    return Menu{std::move(items)};
}

Status set_app_menu(const ShellApp& app, Menu menu) {
    // The lambda captures the core pointer and the moved menu, so it holds them while it runs on
    // the main thread. The caller blocks until then and gets the backend's status back.
    return run_on_main_thread_and_wait<void>(app, [core = app.core_ptr(), menu = std::move(menu)] {
        return core->backend->set_app_menu(menu, core->context.package);
    });
}

// Each call adds one more handler; earlier ones stay registered and every one of them runs per
// event.
void set_menu_event_handler(const ShellApp& app, MenuEventHandler handler) {
    auto& core = app.core();
    std::lock_guard lock(core.handlers_mutex);
    core.menu_handlers.push_back(std::make_shared<MenuEventHandler>(std::move(handler)));
}

namespace detail {

void dispatch_menu_event(const ShellApp& app, const std::string& id) {
    // The handler list is copied under the lock and called after it is released. A handler can
    // then register another without blocking on `handlers_mutex`; one added mid-dispatch first
    // runs on the next event.
    std::vector<std::shared_ptr<MenuEventHandler>> handlers;
    {
        std::lock_guard lock(app.core().handlers_mutex);
        handlers = app.core().menu_handlers;
    }
    const MenuEventId event{id};
    for (auto& h : handlers) (*h)(app, event);
}

}  // namespace detail

}  // namespace shell
