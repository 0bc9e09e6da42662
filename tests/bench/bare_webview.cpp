// Benchmark helper, not a test: the plainest WebKitGTK window, showing one
// address with the web view's defaults but for one: it draws the way
// qv-game's window does on this machine (the same choose_rendering), so the
// comparison shows what the launcher adds, not a different way of painting.
// With --automation WebKitWebDriver may drive it, as it drives a test build
// of qv-game, so a benchmark can set both pages up the same way.
//   bare_webview [--automation] <url> [width height]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>

#include "shell/gtk/rendering.h"

namespace {

WebKitWebView* VIEW = nullptr;

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "bare_webview");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer) -> WebKitWebView* { return VIEW; }), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const bool automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
  if (automation) {
    for (int i = 1; i < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  if (argc < 2) return 2;
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), argc > 3 ? std::atoi(argv[2]) : 1280,
                              argc > 3 ? std::atoi(argv[3]) : 760);
  if (automation) {
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
  VIEW = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  qv::shell::choose_rendering(webkit_web_view_get_settings(VIEW));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(VIEW));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(VIEW, argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
