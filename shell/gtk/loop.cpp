// The event loop: a single-instance GtkApplication, and the thread-safe entry points into it.
#include <glib-unix.h>

#include <csignal>
#include <cstdio>

#include "gtk_backend.hpp"
#include "launch_args.hpp"

namespace shell::gtk {

namespace {

constexpr const char* kNoDisplay =
    "Kestro desktop needs an X11 display (DISPLAY is not set or cannot be opened)";

gboolean run_posted(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

GObjectPtr<GdkPixbuf> rgba_pixbuf(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                  std::uint32_t height) {
    if (width == 0 || height == 0 || width > 4096 || height > 4096 ||
        rgba.size() != std::size_t{width} * height * 4) {
        return {};
    }
    auto bytes = g_bytes_new(rgba.data(), rgba.size());
    auto pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                  static_cast<int>(height), static_cast<int>(width * 4));
    g_bytes_unref(bytes);
    return adopt_object(pixbuf);
}

// Posting from any thread: the default main context is thread-safe for adding sources.
void post_to_default_context(std::function<void()> fn) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)),
                    free_posted);
}

}  // namespace

struct LoopSignals {
    static void startup(GApplication*, gpointer self) {
        static_cast<GtkBackend*>(self)->on_startup();
    }
    static int command_line(GApplication*, GApplicationCommandLine* cl, gpointer self) {
        return static_cast<GtkBackend*>(self)->on_command_line(cl);
    }
    // SIGTERM and SIGINT end the program as the menu's Quit does, with its clean-up and status.
    static gboolean quit_signal(gpointer self) {
        static_cast<GtkBackend*>(self)->quit(0);
        return G_SOURCE_CONTINUE;
    }
    static void shutdown(GApplication*, gpointer self) {
        auto* backend = static_cast<GtkBackend*>(self);
        if (backend->callbacks_.exit) backend->callbacks_.exit(backend->exit_code_.load());
    }
};

GtkBackend::GtkBackend() : main_thread_(std::this_thread::get_id()) {}

GtkBackend::~GtkBackend() {
    if (downloads_connected_) {
        g_signal_handlers_disconnect_by_data(webkit_web_context_get_default(), this);
    }
}

Status GtkBackend::prepare(const ApplicationContext& context) {
    if (!g_application_id_is_valid(context.config.identifier.c_str())) {
        return make_error("the application identifier \"" + context.config.identifier +
                          "\" is not a valid application id");
    }
    identifier_ = context.config.identifier;
    window_icon_ = rgba_pixbuf(context.default_window_icon_rgba, context.default_window_icon_width,
                               context.default_window_icon_height);
    arguments_ = read_process_arguments();
    return {};
}

std::vector<std::string> GtkBackend::launch_links() {
    return links_from_arguments(arguments_);
}

bool GtkBackend::is_main_thread() const {
    return std::this_thread::get_id() == main_thread_;
}

bool GtkBackend::post(std::function<void()> fn) {
    std::lock_guard lock(post_mutex_);
    if (loop_ended_) return false;
    post_to_default_context(std::move(fn));
    return true;
}

void GtkBackend::quit(int exit_code) {
    exit_code_.store(exit_code);
    quit_requested_.store(true);
    auto stop = [this] {
        if (app_) g_application_quit(G_APPLICATION(app_.get()));
    };
    if (is_main_thread()) {
        stop();
    } else {
        post(stop);
    }
}

int GtkBackend::run(BackendAppCallbacks callbacks) {
    main_thread_ = std::this_thread::get_id();
    callbacks_ = std::move(callbacks);

    // Wayland and broadway are out of scope; a missing display must be a clear message, not
    // GTK's abort inside the application's start-up.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s\n", kNoDisplay);
        std::lock_guard lock(post_mutex_);
        loop_ended_ = true;
        return 1;
    }

    // Raw argument text: GApplication's "open" would hand over re-escaped GFile URIs.
    app_ = adopt_object(gtk_application_new(identifier_.empty() ? nullptr : identifier_.c_str(),
                                            G_APPLICATION_HANDLES_COMMAND_LINE));
    g_signal_connect(app_.get(), "startup", G_CALLBACK(LoopSignals::startup), this);
    g_signal_connect(app_.get(), "command-line", G_CALLBACK(LoopSignals::command_line), this);
    g_signal_connect(app_.get(), "shutdown", G_CALLBACK(LoopSignals::shutdown), this);
    const guint quit_on_term = g_unix_signal_add(SIGTERM, LoopSignals::quit_signal, this);
    const guint quit_on_int = g_unix_signal_add(SIGINT, LoopSignals::quit_signal, this);

    if (arguments_.empty()) arguments_ = read_process_arguments();
    std::vector<char*> argv;
    for (auto& a : arguments_) argv.push_back(a.data());
    if (argv.empty()) argv.push_back(const_cast<char*>("kestro"));
    argv.push_back(nullptr);

    const int status = g_application_run(G_APPLICATION(app_.get()),
                                         static_cast<int>(argv.size() - 1), argv.data());
    g_source_remove(quit_on_term);
    g_source_remove(quit_on_int);
    {
        std::lock_guard lock(post_mutex_);
        loop_ended_ = true;
    }
    // A remote instance hands its arguments over and ends with the primary's status.
    return primary_ ? exit_code_.load() : status;
}

void GtkBackend::on_startup() {
    // The program keeps running with every window hidden; only quit() ends it.
    primary_ = true;
    g_application_hold(G_APPLICATION(app_.get()));
    if (pending_menu_) {
        auto [menu, package] = std::move(*pending_menu_);
        pending_menu_.reset();
        if (auto installed = install_app_menu(*this, menu_, menu, package); !installed) {
            std::fprintf(stderr, "failed to install the application menu: %s\n",
                         installed.error().message.c_str());
        }
    }
    if (callbacks_.ready) callbacks_.ready();
    // A quit asked for before the loop existed still ends it.
    if (quit_requested_.load()) g_application_quit(G_APPLICATION(app_.get()));
}

int GtkBackend::on_command_line(GApplicationCommandLine* command_line) {
    // The primary's own launch links are read through launch_links(), not delivered here.
    if (!g_application_command_line_get_is_remote(command_line)) return 0;

    int argc = 0;
    GStrvPtr raw(g_application_command_line_get_arguments(command_line, &argc));
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(raw.get()[i]);

    auto links = links_from_arguments(args);
    if (links.empty()) {
        if (callbacks_.reopen) callbacks_.reopen();
    } else if (callbacks_.open_urls) {
        callbacks_.open_urls(links);
    }
    return 0;
}

}  // namespace shell::gtk
