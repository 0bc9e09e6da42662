/*
 * Builds and runs the app's one main window, and keeps the state that the shell's loop needs.
 * open_main_window makes a web context with persistent storage and the app scheme, and a web view
 * carrying the bridge and the rules for navigation, input, tooltips and drags. It then puts the
 * view in a GTK window, records that window as the current one and loads the page; in test builds
 * the load waits for the test CA check. The window's signals report size and state changes to the
 * page as resize events, and destroying the window clears it and ends the loop. end_loop,
 * loop_status and the restart flag keep the outcome for run after gtk_main returns.
 */
#include "shell/gtk/window.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "shell/gtk/bridge.h"
#include "shell/gtk/bridge_script.h"
#include "shell/gtk/context_menu.h"
#include "shell/gtk/drag.h"
#include "shell/gtk/input.h"
#include "shell/gtk/main_queue.h"
#include "shell/gtk/navigation.h"
#include "shell/gtk/rendering.h"
#include "shell/gtk/scheme.h"
#include "shell/gtk/tooltips.h"
#ifdef QV_TEST_BUILD
#include "shell/gtk/test_build/test_ca.h"
#endif

namespace qv::shell {
namespace {

// The single window, reached by posted tasks and by signal handlers that get no pointer; it is
// null before one opens and after it is destroyed.
MainWindow*& current() {
  static MainWindow* w = nullptr;
  return w;
}

// Only the first end_loop's status is kept; restart is recorded on its own, apart from that
// status.
struct LoopEnd {
  bool ended = false;
  int status = 0;
  bool restart = false;
};
LoopEnd& loop_end() {
  static LoopEnd e;
  return e;
}

bool is_openable(const MainWindow& w, std::string_view url) {
  const std::string scheme = scheme_of(url);
  const auto& schemes = w.options.grant.openable_schemes;
  // An address without a scheme is never openable; scheme_of lower-cases the scheme, so only
  // lower-case names in the granted list can match.
  return !scheme.empty() && std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

void emit_resized(MainWindow& w) {
  int width = 0, height = 0;
  gtk_window_get_size(w.window, &width, &height);
  ordered_json payload{{"width", width}, {"height", height}};
  // Posted rather than sent at once: the page hears of the size from the main queue, and hears
  // nothing if the window is gone by then.
  post_to_main([payload] {
    if (MainWindow* m = main_window()) deliver_event(*m, RESIZED_EVENT, payload);
  });
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto& w = *static_cast<MainWindow*>(data);
  // Configure events also come when the window moves; only a change of width or height reaches the
  // page.
  if (event->width != w.last_width || event->height != w.last_height) {
    w.last_width = event->width;
    w.last_height = event->height;
    emit_resized(w);
  }
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // The size may not change (a maximised window restored to the same size),
  // yet the page's maximise button must follow the state.
  if (event->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) {
    auto& w = *static_cast<MainWindow*>(data);
    // The window button's tooltip would stay where the button was.
    drop_tooltip(GTK_WIDGET(w.view));
    emit_resized(w);
  }
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer) {
  // Cleared before the loop ends, so posted tasks that run after this find no window.
  current() = nullptr;
  end_loop(0);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto& w = *static_cast<MainWindow*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, w.options.app_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Parts of the version that are missing stay 0: "2.5" gives 2.5.0, and a version that does not
  // start with a number gives 0.0.0.
  std::sscanf(w.options.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session drives the one window there is instead of opening another.
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer) -> WebKitWebView* {
                     MainWindow* m = main_window();
                     return m != nullptr ? m->view : nullptr;
                   }),
                   nullptr);
}

void set_default_icon(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return;
  const bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
                  gdk_pixbuf_loader_close(loader, nullptr);
  // An icon that does not load leaves the window with the toolkit's default.
  if (ok) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

void paint_window_background(GtkWindow* window, const WindowSettings::Rgba& c) {
  char css[96];
  // The alpha byte becomes a fraction: 128 gives 0.502.
  std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%.3f); }", unsigned{c.red},
                unsigned{c.green}, unsigned{c.blue}, c.alpha / 255.0);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace

MainWindow* main_window() { return current(); }

Result<Unit> open_main_window(Options options) {
  // A second call fails and leaves the first window as it is.
  if (current() != nullptr) return fail("the window \"" + options.window.label + "\" already exists");
  // Lives until the window is destroyed; the process ends soon after.
  std::string page = app_url(options.window.page);
  auto* w = new MainWindow{std::move(options), std::move(page)};
  const WindowSettings& ws = w->options.window;

  const std::string data_dir = w->options.data_dir.string();
  const std::string cache_dir = w->options.cache_dir.string();
  // A persistent data manager: without a base folder WebKit keeps web
  // storage in memory and the page forgets its settings between runs.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // The context holds its own reference to the data manager, and the view holds one to the context
  // and to the content manager, so the local references are dropped here.
  g_object_unref(data);
  register_app_scheme(context, w->options.files);
  if (w->options.allow_automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), w);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  install_bridge(content, w->options.grant);
  GObject* made = static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                     "user-content-manager", content, "is-controlled-by-automation",
                                                     w->options.allow_automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  // On this path current() stays unset.
  if (made == nullptr || !WEBKIT_IS_WEB_VIEW(made)) return fail("the web view could not be created");
  w->view = WEBKIT_WEB_VIEW(made);

  WebKitSettings* settings = webkit_web_view_get_settings(w->view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // choose_rendering runs before any load because it also sets the acceleration policy on these
  // settings.
  if (choose_rendering(settings) == Drawing::software && !w->options.keep_decorations_moving)
    keep_decorations_still(webkit_web_view_get_user_content_manager(w->view));
  // The window's CSS background below gets the same colour, scaled here from bytes to 0..1: 255
  // gives 1.0 and 128 about 0.5.
  const GdkRGBA background{ws.background.red / 255.0, ws.background.green / 255.0, ws.background.blue / 255.0,
                           ws.background.alpha / 255.0};
  webkit_web_view_set_background_color(w->view, &background);
  // The navigation rules are in place before any load starts.
  keep_to_app_page(*w);
  keep_edit_items_only(w->view);
  keep_tooltips_with_pointer(GTK_WIDGET(w->view));
  keep_input_in_order(w->view);
  // After the input layer: the drag sees each event as the view gets it.
  watch_presses_for_drag(*w);

  if (w->options.icon_png) set_default_icon(*w->options.icon_png);
  w->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(w->window, ws.title.c_str());
  gtk_window_set_role(w->window, ws.label.c_str());
  gtk_window_set_default_size(w->window, ws.width, ws.height);
  GdkGeometry hints{};
  hints.min_width = ws.min_width;
  hints.min_height = ws.min_height;
  // Only the minimum size is hinted; no maximum or aspect ratio is set.
  gtk_window_set_geometry_hints(w->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(w->window, ws.decorated ? TRUE : FALSE);
  gtk_window_set_resizable(w->window, ws.resizable ? TRUE : FALSE);
  if (ws.centred) gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
  paint_window_background(w->window, ws.background);
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  g_signal_connect(w->window, "configure-event", G_CALLBACK(on_configure), w);
  g_signal_connect(w->window, "window-state-event", G_CALLBACK(on_window_state), w);
  // No user data is passed: on_destroy reaches the window through current().
  g_signal_connect(w->window, "destroy", G_CALLBACK(on_destroy), nullptr);
  // Set before the first load, so handlers that look up main_window() during that load find this
  // window.
  current() = w;

#ifdef QV_TEST_BUILD
  if (!w->options.test_ca_file.empty()) {
    // The page's pictures come from those servers: trusted before it loads.
    trust_test_ca_later(w->view, w->options.test_ca_file);
    trust_test_ca(webkit_web_view_get_context(w->view), w->options.test_ca_file, w->options.test_ca_servers,
                  [w] { load_app_page(*w); });
  } else
#endif
  {
    load_app_page(*w);
  }
  gtk_widget_show_all(GTK_WIDGET(w->window));
  gtk_window_present(w->window);
  return Unit{};
}

bool is_maximized(const MainWindow& w) { return gtk_window_is_maximized(w.window); }

bool is_minimized(const MainWindow& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

void toggle_maximize(MainWindow& w) {
  if (is_maximized(w)) gtk_window_unmaximize(w.window);
  else gtk_window_maximize(w.window);
}

void bring_forward(MainWindow& w) {
  gtk_window_deiconify(w.window);
  // Deiconify, show and present, in that order: a minimised or hidden window comes back and is
  // raised.
  gtk_widget_show(GTK_WIDGET(w.window));
  gtk_window_present(w.window);
}

void open_in_default_handler(const MainWindow& w, const std::string& url, std::function<void(Result<Unit>)> done) {
  if (!is_openable(w, url)) {
    // A scheme that is not granted fails at once and starts nothing; done still runs,
    // synchronously.
    done(fail("not allowed to open the address: " + url));
    return;
  }
  // The callback is moved to the heap for the asynchronous launch; the completion takes it back,
  // runs it once with success or the launcher's error message, and frees it.
  auto* kept = new std::function<void(Result<Unit>)>(std::move(done));
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(Result<Unit>)>> finish(static_cast<std::function<void(Result<Unit>)>*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          (*finish)(Unit{});
        } else {
          std::string message = error != nullptr ? error->message : "the address could not be opened";
          g_clear_error(&error);
          (*finish)(fail(std::move(message)));
        }
      },
      kept);
}

void end_loop(int status) {
  LoopEnd& e = loop_end();
  // Later calls keep the first status but still quit a running loop; with no loop running, the
  // status is only recorded for run to return.
  if (!e.ended) {
    e.ended = true;
    e.status = status;
  }
  if (gtk_main_level() > 0) gtk_main_quit();
}

int loop_status() { return loop_end().status; }

// Only marks the request; the loop keeps running until something ends it.
void restart_after_loop() { loop_end().restart = true; }

bool is_restart_requested() { return loop_end().restart; }

}  // namespace qv::shell
