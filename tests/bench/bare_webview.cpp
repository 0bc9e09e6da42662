// Benchmark helper, not a test: the plainest WebKitGTK window, showing one
// address with the web view's defaults but for one: it draws the way
// qv-game's window does on this machine (the same choose_rendering), so the
// comparison shows what the launcher adds, not a different way of painting.
//   bare_webview <url> [width height]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>

#include "shell/gtk/rendering.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), argc > 3 ? std::atoi(argv[2]) : 1280,
                              argc > 3 ? std::atoi(argv[3]) : 760);
  GtkWidget* view = webkit_web_view_new();
  qv::shell::choose_rendering(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
