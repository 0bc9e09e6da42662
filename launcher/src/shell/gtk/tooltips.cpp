#include "shell/gtk/tooltips.h"

namespace qv::shell {
namespace {

constexpr const char* HELD_KEY = "qv-tooltip-held";

bool is_held(GtkWidget* view) { return g_object_get_data(G_OBJECT(view), HELD_KEY) != nullptr; }

void set_held(GtkWidget* view, bool held) {
  g_object_set_data(G_OBJECT(view), HELD_KEY, held ? GINT_TO_POINTER(1) : nullptr);
}

gboolean on_press(GtkWidget* view, GdkEvent*, gpointer) {
  drop_tooltip(view);
  return FALSE;
}

gboolean on_motion(GtkWidget* view, GdkEventMotion*, gpointer) {
  set_held(view, false);
  return FALSE;
}

// Runs before the web view's own answer: while held, the query ends here
// unanswered, which hides a shown tooltip and shows none.
gboolean on_query_tooltip(GtkWidget* view, gint, gint, gboolean, GtkTooltip*, gpointer) {
  if (is_held(view)) g_signal_stop_emission_by_name(view, "query-tooltip");
  return FALSE;
}

}  // namespace

void keep_tooltips_with_pointer(GtkWidget* view) {
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_press), nullptr);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), nullptr);
  g_signal_connect(view, "query-tooltip", G_CALLBACK(on_query_tooltip), nullptr);
}

void drop_tooltip(GtkWidget* view) {
  set_held(view, true);
  gtk_widget_trigger_tooltip_query(view);
}

}  // namespace qv::shell
