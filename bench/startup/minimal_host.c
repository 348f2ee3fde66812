/* The floor: one GTK window with one web view on the same page, printing the same load line. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static gint64 started;

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
    (void)view;
    (void)data;
    if (event != WEBKIT_LOAD_FINISHED) return;
    printf("Kestro main page loaded: %lld ms since startup\n",
           (long long)((g_get_monotonic_time() - started) / 1000));
    fflush(stdout);
}

int main(int argc, char **argv) {
    started = g_get_monotonic_time();
    gtk_init(&argc, &argv);
    const char *url = argc > 1 ? argv[1] : "http://127.0.0.1:3410/";
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 780);
    GtkWidget *view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
