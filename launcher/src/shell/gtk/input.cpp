#include "shell/gtk/input.h"

#include <utility>
#include <vector>

#include "shell/input_order.h"

namespace qv::shell {
namespace {

// Only a page that cannot run the check at all (its thread stuck) stays
// silent this long; a busy page on a loaded machine answers well within it,
// and letting go earlier sends the held events out of order.
constexpr guint GIVE_UP_MS = 5000;

// A world of our own: the check runs beside the page's scripts, never
// among them.
constexpr const char* CHECK_WORLD = "qv-input-order";

struct InputGuard {
  WebKitWebView* view = nullptr;
  InputOrder<GdkEvent*> order;
  guint give_up_timer = 0;
  guint ask_source = 0;
  guint release_source = 0;
};

struct Check {
  InputGuard* guard;
  InputOrder<GdkEvent*>::Question question;
};

constexpr const char* GUARD_KEY = "qv-input-guard";

InputGuard* guard_of(WebKitWebView* view) {
  return static_cast<InputGuard*>(g_object_get_data(G_OBJECT(view), GUARD_KEY));
}

// The event that GDK is handing to the toolkit now: the player's own input
// comes this way, from the X server. The view hands a key or wheel step that
// the page left unhandled back to the toolkit as a copy, outside GDK's
// dispatch, and a held event comes back the same way; neither is new input.
GdkEvent* DISPATCHED = nullptr;

void dispatch(GdkEvent* event, gpointer) {
  GdkEvent* outer = std::exchange(DISPATCHED, event);
  gtk_main_do_event(event);
  DISPATCHED = outer;
}

// The same event, or the toolkit's copy of it for a widget under a grab.
bool is_given_by_the_player(GdkEvent* event) {
  if (DISPATCHED == nullptr) return false;
  if (event == DISPATCHED) return true;
  if (gdk_event_get_event_type(event) != gdk_event_get_event_type(DISPATCHED) ||
      gdk_event_get_time(event) != gdk_event_get_time(DISPATCHED))
    return false;
  guint16 code = 0, dispatched_code = 0;
  if (gdk_event_get_keycode(event, &code) && gdk_event_get_keycode(DISPATCHED, &dispatched_code))
    return code == dispatched_code;
  double x = 0, y = 0, dispatched_x = 0, dispatched_y = 0;
  return gdk_event_get_root_coords(event, &x, &y) && gdk_event_get_root_coords(DISPATCHED, &dispatched_x, &dispatched_y) &&
         x == dispatched_x && y == dispatched_y;
}

// The view drops a press that GDK follows at once with its double or triple
// press, reading GDK's queue to tell; the page then gets one press with the
// click count.
bool is_followed_by_a_multiple_press() {
  GdkEvent* next = gdk_event_peek();
  if (next == nullptr) return false;
  const GdkEventType type = gdk_event_get_event_type(next);
  gdk_event_free(next);
  return type == GDK_2BUTTON_PRESS || type == GDK_3BUTTON_PRESS;
}

void free_events(const std::vector<GdkEvent*>& events) {
  for (GdkEvent* e : events) gdk_event_free(e);
}

void stop_source(guint& source) {
  if (source != 0) g_source_remove(source);
  source = 0;
}

void pass_on(InputGuard& g, const std::vector<GdkEvent*>& events) {
  for (GdkEvent* e : events) {
    gtk_widget_event(GTK_WIDGET(g.view), e);
    gdk_event_free(e);
  }
}

void let_everything_go(InputGuard& g) {
  stop_source(g.give_up_timer);
  stop_source(g.release_source);
  pass_on(g, g.order.give_up());
}

gboolean on_give_up(gpointer data) {
  auto& g = *static_cast<InputGuard*>(data);
  g.give_up_timer = 0;
  let_everything_go(g);
  return G_SOURCE_REMOVE;
}

// The timer runs while something is held and starts again with each answer,
// so a long queue that drains steadily is never cut short.
void keep_the_give_up_timer(InputGuard& g) {
  stop_source(g.give_up_timer);
  if (g.order.is_holding()) g.give_up_timer = g_timeout_add(GIVE_UP_MS, on_give_up, &g);
}

void on_checked(GObject* view, GAsyncResult* result, gpointer data);

void ask_page(InputGuard& g) {
  webkit_web_view_evaluate_javascript(g.view, "null", -1, CHECK_WORLD, nullptr, nullptr, on_checked,
                                      new Check{&g, g.order.ask()});
}

gboolean on_release(gpointer data);

void release_held(InputGuard& g) {
  // A held press that reached the view while GDK's next event is a double
  // press would be dropped by it: the double press, about to come, is held
  // first and everything goes after it.
  if (g.order.is_holding() && is_followed_by_a_multiple_press()) {
    if (g.release_source == 0) g.release_source = g_idle_add(on_release, &g);
    return;
  }
  pass_on(g, g.order.release());
  if (g.order.needs_asking()) ask_page(g);
  keep_the_give_up_timer(g);
}

gboolean on_release(gpointer data) {
  auto& g = *static_cast<InputGuard*>(data);
  g.release_source = 0;
  release_held(g);
  return G_SOURCE_REMOVE;
}

// Any answer, a failed script included, means the page's thread got past
// the events that the view had sent when the check went: the check went to
// the page after them.
void on_checked(GObject* view, GAsyncResult* result, gpointer data) {
  const Check check = *static_cast<Check*>(data);
  delete static_cast<Check*>(data);
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
    g_object_unref(value);
  InputGuard* g = guard_of(WEBKIT_WEB_VIEW(view));
  if (g == nullptr || g != check.guard) return;
  g->order.seen(check.question);
  if (g->release_source == 0) release_held(*g);
}

gboolean on_event_sent(gpointer data) {
  auto& g = *static_cast<InputGuard*>(data);
  g.ask_source = 0;
  if (g.order.needs_asking()) ask_page(g);
  return G_SOURCE_REMOVE;
}

// TRUE stops the event here: it is held and comes back through pass_on.
gboolean admit(WebKitWebView* view, InputKind kind, GdkEvent* event) {
  if (!is_given_by_the_player(event)) return FALSE;
  InputGuard& g = *guard_of(view);
  std::vector<GdkEvent*> merged;
  GdkEvent* copy = gdk_event_copy(event);
  const bool now = g.order.admit(kind, copy, merged);
  free_events(merged);
  if (!now) {
    if (g.give_up_timer == 0) keep_the_give_up_timer(g);
    return TRUE;
  }
  gdk_event_free(copy);
  // The view sends the event to the page in its own handler, which runs
  // after this one; the check goes once that is done, the same way.
  if (g.ask_source == 0 && g.order.needs_asking())
    g.ask_source = g_idle_add_full(G_PRIORITY_HIGH, on_event_sent, &g, nullptr);
  return FALSE;
}

gboolean on_key(GtkWidget* widget, GdkEvent* event, gpointer) {
  return admit(WEBKIT_WEB_VIEW(widget), InputKind::key, event);
}

gboolean on_pointer(GtkWidget* widget, GdkEvent* event, gpointer) {
  if (gdk_event_get_event_type(event) == GDK_BUTTON_PRESS && is_followed_by_a_multiple_press()) return FALSE;
  return admit(WEBKIT_WEB_VIEW(widget), InputKind::pointer, event);
}

gboolean on_move(GtkWidget* widget, GdkEvent* event, gpointer) {
  return admit(WEBKIT_WEB_VIEW(widget), InputKind::move, event);
}

gboolean on_wheel(GtkWidget* widget, GdkEvent* event, gpointer) {
  return admit(WEBKIT_WEB_VIEW(widget), InputKind::wheel, event);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent load, gpointer) {
  if (load == WEBKIT_LOAD_COMMITTED) let_everything_go(*guard_of(view));
}

void on_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
  let_everything_go(*guard_of(view));
}

void free_guard(gpointer data) {
  auto* g = static_cast<InputGuard*>(data);
  stop_source(g->give_up_timer);
  stop_source(g->ask_source);
  stop_source(g->release_source);
  free_events(g->order.give_up());
  delete g;
}

}  // namespace

void keep_input_in_order(WebKitWebView* view) {
  auto* guard = new InputGuard;
  guard->view = view;
  g_object_set_data_full(G_OBJECT(view), GUARD_KEY, guard, free_guard);
  gdk_event_handler_set(dispatch, nullptr, nullptr);
  // Connected before the view's own handlers run (these signals run last).
  for (const char* key : {"key-press-event", "key-release-event"})
    g_signal_connect(view, key, G_CALLBACK(on_key), nullptr);
  for (const char* pointer : {"button-press-event", "button-release-event", "enter-notify-event", "leave-notify-event"})
    g_signal_connect(view, pointer, G_CALLBACK(on_pointer), nullptr);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_move), nullptr);
  g_signal_connect(view, "scroll-event", G_CALLBACK(on_wheel), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_gone), nullptr);
}

}  // namespace qv::shell
