// The tray icon: an XEmbed status icon with its own menu and pointer events.
#include <algorithm>
#include <cmath>

#include "gtk_backend.hpp"
#include "template_image.hpp"

// GtkStatusIcon is deprecated in GTK 3, yet it is the one way to an XEmbed tray icon that
// reports left clicks (AppIndicator reports none), and it still works in every GTK 3 release.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace shell::gtk {

// One tray icon with everything its signal handlers need. Handlers receive a raw pointer to this,
// so it must not move or be copied while they are connected.
struct TrayEntry {
    std::uint64_t id = 0;
    // Used by the Quit menu entry to end the program.
    GtkBackend* backend = nullptr;
    GObjectPtr<GtkStatusIcon> icon;
    GObjectPtr<GtkWidget> menu;  // a GtkMenu; null without one
    // Kept so that render can tint the original again when the theme changes.
    RgbaImage image;
    bool is_template = false;
    bool menu_on_left_click = false;
    std::function<void(const TrayPointerEvent&)> pointer;
    std::function<void(const std::string& id)> menu_item;

    // Copying is deleted because the signal connections and menu closures hold this object's
    // address.
    TrayEntry() = default;
    TrayEntry(const TrayEntry&) = delete;
    TrayEntry& operator=(const TrayEntry&) = delete;
    ~TrayEntry();
};

// Every tray icon lives as long as the backend.
struct TrayIcons {
    // Starts at 1 and only grows, so TrayEntry's default id of 0 is never handed out.
    std::uint64_t next_id = 1;
    // unique_ptr keeps each entry at a fixed address when the vector grows, which the raw handler
    // pointers require.
    std::vector<std::unique_ptr<TrayEntry>> entries;
};

namespace {

// The theme's text colour, which is what panels draw their own text and symbols in.
Rgba8 theme_foreground() {
    // Builds a style context for a bare window on the default screen and reads its normal-state
    // text colour, without creating any widget.
    GtkWidgetPath* path = gtk_widget_path_new();
    gtk_widget_path_append_type(path, GTK_TYPE_WINDOW);
    // Themes colour a window through this class, as GtkWindow carries it.
    gtk_widget_path_iter_add_class(path, -1, GTK_STYLE_CLASS_BACKGROUND);
    auto context = adopt_object(gtk_style_context_new());
    gtk_style_context_set_screen(context.get(), gdk_screen_get_default());
    gtk_style_context_set_path(context.get(), path);
    gtk_widget_path_unref(path);
    GdkRGBA colour{};
    gtk_style_context_get_color(context.get(), GTK_STATE_FLAG_NORMAL, &colour);
    // Each channel is clamped to 0..1 and then rounded, so 0.5 gives lround(127.5) = 128.
    auto byte = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    return {byte(colour.red), byte(colour.green), byte(colour.blue), byte(colour.alpha)};
}

// Wraps the RGBA bytes as an 8-bit pixbuf with alpha and a rowstride of width * 4. The caller must
// supply exactly width * height * 4 bytes.
GObjectPtr<GdkPixbuf> make_pixbuf(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                  std::uint32_t height) {
    // g_bytes_new copies the vector, so the pixbuf does not depend on the caller's buffer.
    GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
    auto pixbuf = adopt_object(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                  static_cast<int>(height), static_cast<int>(width * 4)));
    // The pixbuf holds its own reference to the bytes, so dropping this one does not free them.
    g_bytes_unref(bytes);
    return pixbuf;
}

// Validates the image before anything is built. The side limit keeps the later int casts and the
// width * 4 rowstride small, and the size check gives make_pixbuf exactly the bytes it reads.
// Example: 16x16 needs 1024 bytes.
Status check_image(const RgbaImage& image) {
    constexpr std::uint32_t kMaxSide = 4096;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide ||
        image.height > kMaxSide) {
        return make_error("the tray icon must be between 1 and 4096 pixels on each side");
    }
    if (image.pixels.size() != std::size_t{image.width} * image.height * 4) {
        return make_error("the tray icon's pixel data does not match its size");
    }
    return {};
}

// Template icons are tinted with the current theme's text colour on every call, and other images
// are used as given.
void render(TrayEntry& entry) {
    const auto& pixels = entry.is_template ? tint_template(entry.image.pixels, theme_foreground())
                                           : entry.image.pixels;
    auto pixbuf = make_pixbuf(pixels, entry.image.width, entry.image.height);
    gtk_status_icon_set_from_pixbuf(entry.icon.get(), pixbuf.get());
}

// Connected only for template icons, with the TrayEntry as data.
void on_theme_changed(GObject*, GParamSpec*, gpointer data) {
    render(*static_cast<TrayEntry*>(data));
}

// ---- menu ----

struct ItemTarget {
    TrayEntry* entry;
    std::string id;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
    const auto& target = *static_cast<ItemTarget*>(data);
    // Clicks on an item do nothing when no menu_item callback was given.
    if (target.entry->menu_item) target.entry->menu_item(target.id);
}

void on_quit_activate(GtkMenuItem*, gpointer data) {
    static_cast<TrayEntry*>(data)->backend->quit(0);
}

void free_target(gpointer data, GClosure*) {
    delete static_cast<ItemTarget*>(data);
}

// Appends entries recursively. Null nodes are skipped, as is any predefined action other than
// Separator and Quit, since those leave item null. A submenu gets an entry even when it has no
// children.
void append_items(GtkMenuShell* shell, const std::vector<MenuEntry>& entries, TrayEntry& entry) {
    for (const auto& node : entries) {
        if (!node) continue;
        GtkWidget* item = nullptr;
        switch (node->kind) {
            case MenuNode::Kind::Item:
                item = gtk_menu_item_new_with_label(node->text.c_str());
                g_signal_connect_data(item, "activate", G_CALLBACK(on_item_activate),
                                      new ItemTarget{&entry, node->id}, free_target,
                                      GConnectFlags{});
                break;
            case MenuNode::Kind::Submenu: {
                item = gtk_menu_item_new_with_label(node->text.c_str());
                GtkWidget* submenu = gtk_menu_new();
                append_items(GTK_MENU_SHELL(submenu), node->children, entry);
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
                break;
            }
            case MenuNode::Kind::Predefined:
                // Of the standard actions only these mean something outside the application menu.
                if (node->action == PredefinedAction::Separator) {
                    item = gtk_separator_menu_item_new();
                } else if (node->action == PredefinedAction::Quit) {
                    // An empty text falls back to the label "Quit".
                    item = gtk_menu_item_new_with_label(node->text.empty() ? "Quit"
                                                                           : node->text.c_str());
                    // No destroy notify is needed: the entry owns the menu and destroys it in its
                    // destructor.
                    g_signal_connect(item, "activate", G_CALLBACK(on_quit_activate), &entry);
                }
                break;
        }
        if (!item) continue;
        gtk_widget_set_sensitive(item, node->enabled);
        gtk_menu_shell_append(shell, item);
    }
}

GObjectPtr<GtkWidget> build_menu(const Menu& menu, TrayEntry& entry) {
    // The ref-sink takes over GTK's floating reference, so the GObjectPtr holds the only one.
    auto widget = GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
    append_items(GTK_MENU_SHELL(widget.get()), menu.items, entry);
    // Shows every item now, so popping the menu up later shows all of them.
    gtk_widget_show_all(widget.get());
    return widget;
}

// ---- pointer ----

std::optional<TrayPointerEvent::Button> button_of(guint button) {
    // GDK numbers left, middle and right as 1, 2 and 3; extra buttons yield nothing and are
    // ignored.
    switch (button) {
        case 1:
            return TrayPointerEvent::Button::Left;
        case 2:
            return TrayPointerEvent::Button::Middle;
        case 3:
            return TrayPointerEvent::Button::Right;
        default:
            return std::nullopt;
    }
}

void report(TrayEntry& entry, TrayPointerEvent::Kind kind, TrayPointerEvent::Button button,
            TrayPointerEvent::ButtonState state) {
    // Pointer events are dropped when no pointer callback was given.
    if (!entry.pointer) return;
    TrayPointerEvent event;
    event.kind = kind;
    event.button = button;
    event.state = state;
    entry.pointer(event);
}

// Handled here entirely, so that the icon's own "activate" and "popup-menu" never fire.
gboolean on_press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto& entry = *static_cast<TrayEntry*>(data);
    auto button = button_of(event->button);
    // TRUE is returned for unknown buttons too, so the icon's own handlers never see them.
    if (!button) return TRUE;
    using Kind = TrayPointerEvent::Kind;
    using State = TrayPointerEvent::ButtonState;
    // GDK sends a plain press before the double press, so a double click reports Click Down, Click
    // Up, Click Down, DoubleClick Down, then Click Up.
    if (event->type == GDK_2BUTTON_PRESS) {
        report(entry, Kind::DoubleClick, *button, State::Down);
        return TRUE;
    }
    // Triple presses are swallowed without a report.
    if (event->type != GDK_BUTTON_PRESS) return TRUE;
    report(entry, Kind::Click, *button, State::Down);
    // The right button always asks for the menu; the left button asks only when menu_on_left_click
    // is set.
    const bool wants_menu = *button == TrayPointerEvent::Button::Right ||
                            (*button == TrayPointerEvent::Button::Left && entry.menu_on_left_click);
    // The open menu grabs the pointer, so this button's release goes to the menu, not here.
    if (wants_menu && entry.menu) {
        // Passing the triggering event lets GTK position the menu and take the grab from it.
        gtk_menu_popup_at_pointer(GTK_MENU(entry.menu.get()), reinterpret_cast<GdkEvent*>(event));
    }
    return TRUE;
}

gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    // Releases of unknown buttons are swallowed without a report.
    if (auto button = button_of(event->button)) {
        report(*static_cast<TrayEntry*>(data), TrayPointerEvent::Kind::Click, *button,
               TrayPointerEvent::ButtonState::Up);
    }
    return TRUE;
}

}  // namespace

// Disconnects every handler that holds this entry before it goes away. The settings handlers are
// disconnected even if none were connected, since that is a no-op.
TrayEntry::~TrayEntry() {
    g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
    if (icon) {
        g_signal_handlers_disconnect_by_data(icon.get(), this);
        // Hidden explicitly so the icon leaves the tray even if another reference keeps the object
        // alive.
        gtk_status_icon_set_visible(icon.get(), FALSE);
    }
    // Destroying the menu also releases the ItemTarget closures of its items.
    if (menu) gtk_widget_destroy(menu.get());
}

// Validates the image, fills a new entry, builds its menu, then the icon, connects the pointer
// handlers and theme handlers, and shows the icon. Ownership passes to trays_ and the new id is
// returned.
Result<std::uint64_t> GtkBackend::create_tray(
    const RgbaImage& icon, bool is_template, const std::optional<Menu>& menu,
    bool menu_on_left_click, std::function<void(const TrayPointerEvent&)> pointer,
    std::function<void(const std::string& id)> menu_item) {
    // An invalid image returns its error before anything is created.
    if (auto checked = check_image(icon); !checked) return checked.error();
    // The icon list is created on first use.
    if (!trays_) trays_ = std::make_shared<TrayIcons>();

    auto entry = std::make_unique<TrayEntry>();
    entry->id = trays_->next_id++;
    entry->backend = this;
    entry->image = icon;
    entry->is_template = is_template;
    entry->menu_on_left_click = menu_on_left_click;
    entry->pointer = std::move(pointer);
    entry->menu_item = std::move(menu_item);
    // The menu is built against the entry's final heap address, which the item closures keep.
    if (menu) entry->menu = build_menu(*menu, *entry);

    entry->icon = adopt_object(gtk_status_icon_new());
    // The image is set before the icon is made visible, so it never appears blank.
    render(*entry);
    g_signal_connect(entry->icon.get(), "button-press-event", G_CALLBACK(on_press), entry.get());
    g_signal_connect(entry->icon.get(), "button-release-event", G_CALLBACK(on_release),
                     entry.get());
    // Only template icons depend on the theme, so only they re-render when the theme or the dark
    // preference changes.
    if (is_template) {
        GtkSettings* settings = gtk_settings_get_default();
        g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_changed),
                         entry.get());
        g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                         G_CALLBACK(on_theme_changed), entry.get());
    }
    gtk_status_icon_set_visible(entry->icon.get(), TRUE);

    // The id is read before the move empties entry.
    const std::uint64_t id = entry->id;
    trays_->entries.push_back(std::move(entry));
    return id;
}

}  // namespace shell::gtk

// Closes the deprecation suppression opened for GtkStatusIcon.
G_GNUC_END_IGNORE_DEPRECATIONS
