// Windows: creation from the options, and the operations the program asks for.
#include <cmath>

#include "gtk_backend.hpp"
#include "webkit_compat.hpp"
#include "x11_focus.hpp"

namespace shell::gtk {

namespace {

void apply_size_hints(GtkWindow* window, const WindowState& state, int extra_height) {
    GdkGeometry geometry{};
    int mask = 0;
    if (state.min_inner_size) {
        geometry.min_width = static_cast<int>(std::lround(state.min_inner_size->width));
        geometry.min_height =
            static_cast<int>(std::lround(state.min_inner_size->height)) + extra_height;
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (state.max_inner_size) {
        geometry.max_width = static_cast<int>(std::lround(state.max_inner_size->width));
        geometry.max_height =
            static_cast<int>(std::lround(state.max_inner_size->height)) + extra_height;
        mask |= GDK_HINT_MAX_SIZE;
    }
    if (mask) gtk_window_set_geometry_hints(window, nullptr, &geometry, GdkWindowHints(mask));
}

// The height of the menubar that the window will show above its web view. The window builds that
// menubar only when it is realised, too late for the size it is first shown at, so an unparented
// one made from the same model stands in for it; the window gives its menubar the minimum height
// for its width.
int menubar_height(GtkWindow* window, int width) {
    if (!gtk_application_window_get_show_menubar(GTK_APPLICATION_WINDOW(window))) return 0;
    GtkApplication* app = gtk_window_get_application(window);
    GMenuModel* model = app ? gtk_application_get_menubar(app) : nullptr;
    if (!model || g_menu_model_get_n_items(model) == 0) return 0;
    gboolean shell_shows_menubar = FALSE;
    g_object_get(gtk_widget_get_settings(GTK_WIDGET(window)), "gtk-shell-shows-menubar",
                 &shell_shows_menubar, nullptr);
    if (shell_shows_menubar) return 0;

    GtkWidget* probe = gtk_menu_bar_new_from_model(model);
    g_object_ref_sink(probe);
    gtk_widget_show_all(probe);
    int height = 0;
    gtk_widget_get_preferred_height_for_width(probe, width, &height, nullptr);
    gtk_widget_destroy(probe);
    g_object_unref(probe);
    return height;
}

void make_transparent(GtkWindow* window) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) {
        gtk_widget_set_visual(GTK_WIDGET(window), rgba);
    }
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
}

// The frame's size in logical pixels; the default size until the window has been realised.
std::pair<int, int> logical_outer_size(const WindowState& state) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(state.window));
    if (gdk && gtk_widget_get_realized(GTK_WIDGET(state.window))) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk, &frame);
        if (frame.width > 1 && frame.height > 1) return {frame.width, frame.height};
    }
    int width = 0, height = 0;
    gtk_window_get_size(state.window, &width, &height);
    if (width > 1 && height > 1) return {width, height};
    return {static_cast<int>(std::lround(state.default_size.width)),
            static_cast<int>(std::lround(state.default_size.height))};
}

void center_in_work_area(WindowState& state) {
    auto area = primary_work_area();
    if (!area) return;
    auto [width, height] = logical_outer_size(state);
    gtk_window_move(state.window, area->x + (area->width - width) / 2,
                    area->y + (area->height - height) / 2);
}

}  // namespace

void fit_to_web_view(WindowState& state) {
    if (gtk_widget_get_realized(GTK_WIDGET(state.window))) return;
    const int width = static_cast<int>(std::lround(state.inner_size.width));
    const int extra = menubar_height(state.window, width);
    state.default_size = {state.inner_size.width, state.inner_size.height + extra};
    gtk_window_set_default_size(state.window,
                                static_cast<int>(std::lround(state.default_size.width)),
                                static_cast<int>(std::lround(state.default_size.height)));
    apply_size_hints(state.window, state, extra);
}

Result<WindowId> GtkBackend::create_window(const WindowOptions& options,
                                           const std::vector<PageScript>& scripts,
                                           BackendWindowCallbacks callbacks) {
    if (!app_) return make_error("the event loop is not running");

    auto state = std::make_unique<WindowState>();
    state->backend = this;
    state->id = next_id_++;
    state->label = options.label;
    state->callbacks = std::move(callbacks);
    state->inner_size = options.inner_size;
    state->min_inner_size = options.min_inner_size;
    state->max_inner_size = options.max_inner_size;
    state->first_uri = options.url;

    auto* window = GTK_WINDOW(gtk_application_window_new(app_.get()));
    state->window = window;
    gtk_window_set_title(window, options.title.c_str());
    gtk_window_set_resizable(window, options.resizable);
    // Title-bar style, hidden title and shadow have no meaning for an X11 window without a frame.
    gtk_window_set_decorated(window, options.decorations);
    if (options.transparent) make_transparent(window);
    gtk_window_set_keep_above(window, options.always_on_top);
    if (options.maximized) gtk_window_maximize(window);

    state->view = make_web_view(*this, *state, options, scripts);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(state->view));
    gtk_widget_show(GTK_WIDGET(state->view));

    WindowState& ref = *state;
    windows_.emplace(ref.id, std::move(state));
    connect_window_events(*this, ref);
    apply_menubar(*this, ref);
    fit_to_web_view(ref);
    if (!downloads_connected_) {
        connect_downloads(*this);
        downloads_connected_ = true;
    }

    if (options.position) {
        const double scale = window_scale(window);
        gtk_window_move(window, static_cast<int>(std::lround(options.position->x / scale)),
                        static_cast<int>(std::lround(options.position->y / scale)));
    } else if (options.center) {
        center_in_work_area(ref);
    }

    // Loading starts now, shown or not: a hidden window's page is ready when it is first shown.
    webkit_web_view_load_uri(ref.view, options.url.c_str());
    if (options.visible) gtk_window_present(window);
    return ref.id;
}

Result<WindowState*> GtkBackend::lookup(WindowId id) {
    if (auto* state = find(id); state && !state->closing) return state;
    return make_error("the window no longer exists");
}

WindowState* GtkBackend::find(WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.get();
}

WindowState* GtkBackend::find_by_view(WebKitWebView* view) {
    for (auto& [id, state] : windows_) {
        if (state->view == view) return state.get();
    }
    return nullptr;
}

WindowState* GtkBackend::active_window() {
    if (!app_) return nullptr;
    GtkWindow* active = gtk_application_get_active_window(app_.get());
    for (auto& [id, state] : windows_) {
        if (state->window == active) return state.get();
    }
    return nullptr;
}

std::vector<WindowState*> GtkBackend::windows() {
    std::vector<WindowState*> all;
    for (auto& [id, state] : windows_) all.push_back(state.get());
    return all;
}

void GtkBackend::forget(WindowId id) {
    windows_.erase(id);
}

Status GtkBackend::set_visible(WindowId id, bool visible) {
    auto state = lookup(id);
    if (!state) return state.error();
    if (visible) {
        gtk_widget_show(GTK_WIDGET((*state)->window));
    } else {
        gtk_widget_hide(GTK_WIDGET((*state)->window));
    }
    return {};
}

Status GtkBackend::focus(WindowId id) {
    auto state = lookup(id);
    if (!state) return state.error();
    GtkWindow* window = (*state)->window;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    const guint32 time = gdk ? x_server_time(gdk) : GDK_CURRENT_TIME;
    gtk_window_present_with_time(window, time);
    // Without a window manager nobody acts on the activation request: focus follows the pointer
    // unless the X input focus is set directly.
    if (gdk && gtk_widget_get_mapped(GTK_WIDGET(window))) {
        set_x_input_focus(gdk, time);
    }
    return {};
}

Status GtkBackend::set_always_on_top(WindowId id, bool on_top) {
    auto state = lookup(id);
    if (!state) return state.error();
    gtk_window_set_keep_above((*state)->window, on_top);
    return {};
}

Status GtkBackend::center(WindowId id) {
    auto state = lookup(id);
    if (!state) return state.error();
    if (!primary_work_area()) return make_error("no monitor to centre the window on");
    center_in_work_area(**state);
    return {};
}

Status GtkBackend::set_position(WindowId id, PhysicalPosition position) {
    auto state = lookup(id);
    if (!state) return state.error();
    const double scale = window_scale((*state)->window);
    gtk_window_move((*state)->window, static_cast<int>(std::lround(position.x / scale)),
                    static_cast<int>(std::lround(position.y / scale)));
    return {};
}

Status GtkBackend::close(WindowId id) {
    auto state = lookup(id);
    if (!state) return state.error();
    // Like the window manager's close button, but also for a window that was never shown (GTK's
    // own close needs a realised window): the handler may keep the window, else it is destroyed.
    // From the loop, after the caller has returned; the window may be gone by then.
    const bool posted = post([this, id] {
        WindowState* target = find(id);
        if (!target || target->closing || close_prevented(*target)) return;
        // The handler may have destroyed the window itself.
        target = find(id);
        if (!target || target->closing) return;
        target->closing = true;
        gtk_widget_destroy(GTK_WIDGET(target->window));
    });
    if (!posted) return make_error("the event loop has ended");
    return {};
}

Result<bool> GtkBackend::is_visible(WindowId id) {
    auto state = lookup(id);
    if (!state) return state.error();
    return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET((*state)->window)));
}

Result<PhysicalSize> GtkBackend::outer_size(WindowId id) {
    auto state = lookup(id);
    if (!state) return state.error();
    auto [width, height] = logical_outer_size(**state);
    const double scale = window_scale((*state)->window);
    return PhysicalSize{static_cast<std::uint32_t>(std::lround(width * scale)),
                        static_cast<std::uint32_t>(std::lround(height * scale))};
}

Status GtkBackend::navigate(WindowId id, const std::string& url) {
    auto state = lookup(id);
    if (!state) return state.error();
    load_page(**state, url);
    return {};
}

Status GtkBackend::evaluate_script(WindowId id, const std::string& script) {
    auto state = lookup(id);
    if (!state) return state.error();
    compat::evaluate_script((*state)->view, script.c_str());
    return {};
}

}  // namespace shell::gtk
