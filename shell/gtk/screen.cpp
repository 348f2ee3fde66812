// Monitors, the work area and the pointer, in the desktop's physical pixels.
#include <cmath>

#include "gtk_backend.hpp"

namespace shell::gtk {

namespace {

// Falls back to the first monitor when none is marked primary. Returns null when the display has
// no monitors.
GdkMonitor* primary_monitor(GdkDisplay* display) {
    if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
    return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

}  // namespace

// A realized window reports its own scale factor. Before that, the primary monitor's scale is
// used, or 1 when there is no display or monitor.
double window_scale(GtkWindow* window) {
    if (gtk_widget_get_realized(GTK_WIDGET(window))) {
        return gtk_widget_get_scale_factor(GTK_WIDGET(window));
    }
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? primary_monitor(display) : nullptr;
    return monitor ? gdk_monitor_get_scale_factor(monitor) : 1.0;
}

// Empty when there is no display or monitor. The rectangle is returned as GDK gives it, without
// being multiplied by a scale.
std::optional<GdkRectangle> primary_work_area() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? primary_monitor(display) : nullptr;
    if (!monitor) return std::nullopt;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return area;
}

Result<PhysicalPositionF> GtkBackend::cursor_position() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return make_error("no pointer device");
    GdkScreen* screen = nullptr;
    double x = 0, y = 0;
    gdk_device_get_position_double(pointer, &screen, &x, &y);
    // The position is floored to whole pixels only to pick the monitor under the pointer. The
    // unrounded x and y are what gets scaled.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, static_cast<int>(std::floor(x)),
                                                           static_cast<int>(std::floor(y)));
    const double scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1.0;
    // For example, (100.5, 40) on a monitor with scale 2 gives (201, 80). A point outside every
    // monitor keeps scale 1.
    return PhysicalPositionF{x * scale, y * scale};
}

// Each monitor's geometry is multiplied by its integer scale: a 1920x1080 monitor at (1920, 0)
// with scale 2 becomes 3840x2160 at (3840, 0). The name is the model string, or empty when GDK has
// none.
Result<std::vector<Monitor>> GtkBackend::monitors() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return make_error("no display");
    std::vector<Monitor> all;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle geometry{};
        gdk_monitor_get_geometry(monitor, &geometry);
        const int scale = gdk_monitor_get_scale_factor(monitor);
        Monitor m;
        const char* model = gdk_monitor_get_model(monitor);
        m.name = model ? model : "";
        m.position = {geometry.x * scale, geometry.y * scale};
        m.size = {static_cast<std::uint32_t>(geometry.width * scale),
                  static_cast<std::uint32_t>(geometry.height * scale)};
        m.scale_factor = scale;
        all.push_back(std::move(m));
    }
    return all;
}

}  // namespace shell::gtk
