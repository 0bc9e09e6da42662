#include "shell/gtk/input.h"

#include <algorithm>
#include <array>
#include <vector>

#include "shell/input_order.h"

namespace qv::shell {
namespace {

// A key event as the X server stamped it. The view hands a key that the page
// left unhandled back to GTK, so the same event comes by a second time: it
// is on its way already and must not wait again.
struct KeyStamp {
  GdkEventType type = GDK_NOTHING;
  guint32 time = 0;
  guint16 keycode = 0;
  bool operator==(const KeyStamp&) const = default;
};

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
  bool replaying = false;
  // Counts the times everything was let go: an answer to a check sent
  // before that is about an event no longer waited for.
  unsigned round = 0;
  guint give_up_timer = 0;
  guint ask_source = 0;
  std::array<KeyStamp, 32> recent{};
  size_t next_recent = 0;
};

struct Check {
  InputGuard* guard;
  unsigned round;
};

constexpr const char* GUARD_KEY = "qv-input-guard";

InputGuard* guard_of(WebKitWebView* view) {
  return static_cast<InputGuard*>(g_object_get_data(G_OBJECT(view), GUARD_KEY));
}

void free_events(const std::vector<GdkEvent*>& events) {
  for (GdkEvent* e : events) gdk_event_free(e);
}

void stop_source(guint& source) {
  if (source != 0) g_source_remove(source);
  source = 0;
}

void pass_on(InputGuard& g, const std::vector<GdkEvent*>& events) {
  g.replaying = true;
  for (GdkEvent* e : events) {
    gtk_widget_event(GTK_WIDGET(g.view), e);
    gdk_event_free(e);
  }
  g.replaying = false;
}

void let_everything_go(InputGuard& g) {
  ++g.round;
  stop_source(g.give_up_timer);
  stop_source(g.ask_source);
  pass_on(g, g.order.give_up());
}

gboolean on_give_up(gpointer data) {
  auto& g = *static_cast<InputGuard*>(data);
  g.give_up_timer = 0;
  let_everything_go(g);
  return G_SOURCE_REMOVE;
}

void ask_page(InputGuard& g);

// Any answer, a failed script included, means the page's thread got past
// the event: the check went to the page after it.
void on_checked(GObject* view, GAsyncResult* result, gpointer data) {
  const Check check = *static_cast<Check*>(data);
  delete static_cast<Check*>(data);
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
    g_object_unref(value);
  InputGuard* g = guard_of(WEBKIT_WEB_VIEW(view));
  if (g == nullptr || g != check.guard || check.round != g->round) return;
  const std::vector<GdkEvent*> next = g->order.seen();
  pass_on(*g, next);
  if (next.empty()) stop_source(g->give_up_timer);
  else ask_page(*g);
}

// The timer restarts with each check, so a long queue that drains steadily
// is never cut short.
void ask_page(InputGuard& g) {
  stop_source(g.give_up_timer);
  g.give_up_timer = g_timeout_add(GIVE_UP_MS, on_give_up, &g);
  webkit_web_view_evaluate_javascript(g.view, "null", -1, CHECK_WORLD, nullptr, nullptr, on_checked,
                                      new Check{&g, g.round});
}

gboolean on_event_sent(gpointer data) {
  auto& g = *static_cast<InputGuard*>(data);
  g.ask_source = 0;
  if (g.order.is_waiting()) ask_page(g);
  return G_SOURCE_REMOVE;
}

// TRUE stops the event here: it is held and comes back through pass_on.
gboolean admit(WebKitWebView* view, InputKind kind, GdkEvent* event) {
  InputGuard& g = *guard_of(view);
  if (g.replaying) return FALSE;
  if (kind == InputKind::key) {
    const KeyStamp stamp{event->key.type, event->key.time, event->key.hardware_keycode};
    if (std::find(g.recent.begin(), g.recent.end(), stamp) != g.recent.end()) return FALSE;
    g.recent[g.next_recent] = stamp;
    g.next_recent = (g.next_recent + 1) % g.recent.size();
  }
  std::vector<GdkEvent*> merged;
  GdkEvent* copy = gdk_event_copy(event);
  const bool now = g.order.admit(kind, copy, merged);
  free_events(merged);
  if (!now) return TRUE;
  gdk_event_free(copy);
  // The view sends the event to the page in its own handler, which runs
  // after this one; the check goes once that is done, the same way.
  if (g.ask_source == 0) g.ask_source = g_idle_add_full(G_PRIORITY_HIGH, on_event_sent, &g, nullptr);
  return FALSE;
}

gboolean on_key(GtkWidget* widget, GdkEvent* event, gpointer) {
  return admit(WEBKIT_WEB_VIEW(widget), InputKind::key, event);
}

gboolean on_press(GtkWidget* widget, GdkEvent* event, gpointer) {
  // The second and third press of a double click are the toolkit's own;
  // the view takes no notice of them.
  if (event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS) return FALSE;
  return admit(WEBKIT_WEB_VIEW(widget), InputKind::press, event);
}

gboolean on_move(GtkWidget* widget, GdkEvent* event, gpointer) {
  return admit(WEBKIT_WEB_VIEW(widget), InputKind::move, event);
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
  free_events(g->order.give_up());
  delete g;
}

}  // namespace

void keep_input_in_order(WebKitWebView* view) {
  auto* guard = new InputGuard;
  guard->view = view;
  g_object_set_data_full(G_OBJECT(view), GUARD_KEY, guard, free_guard);
  // Connected before the view's own handlers run (these signals run last).
  for (const char* key : {"key-press-event", "key-release-event"})
    g_signal_connect(view, key, G_CALLBACK(on_key), nullptr);
  for (const char* press : {"button-press-event", "button-release-event", "scroll-event"})
    g_signal_connect(view, press, G_CALLBACK(on_press), nullptr);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_move), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_gone), nullptr);
}

}  // namespace qv::shell
