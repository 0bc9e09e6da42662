#include "shell/gtk/drag.h"

namespace qv::shell {
namespace {

struct Press {
  bool held = false;
  bool wanted = false;  // the page asked to drag from it
  bool moved = false;   // the pointer has gone past the threshold
  int x_root = 0;
  int y_root = 0;
  int window_x = 0;  // where the window was at the press
  int window_y = 0;
};

constexpr const char* PRESS_KEY = "qv-drag-press";

Press& press_of(MainWindow& w) { return *static_cast<Press*>(g_object_get_data(G_OBJECT(w.view), PRESS_KEY)); }

void begin_move(MainWindow& w, Press& p, guint32 time) {
  p.held = p.wanted = false;
  int x = p.x_root, y = p.y_root;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
  if (GdkSeat* seat = gdk_display_get_default_seat(display))
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) gdk_device_get_position(pointer, nullptr, &x, &y);
  // The move starts late, after the threshold and the page's answer: the
  // window first catches up with the pointer, as the move itself only follows
  // the pointer's later motion. The window manager (or the toolkit, without
  // one) has the pointer from then on, and the release goes to it.
  gtk_window_move(w.window, p.window_x + x - p.x_root, p.window_y + y - p.y_root);
  gtk_window_begin_move_drag(w.window, GDK_BUTTON_PRIMARY, x, y, time);
}

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  // The second press of a double click comes as a press of its own first.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  auto& w = *static_cast<MainWindow*>(data);
  Press& p = press_of(w);
  p = Press{true, false, false, static_cast<int>(event->x_root), static_cast<int>(event->y_root)};
  gtk_window_get_position(w.window, &p.window_x, &p.window_y);
  return FALSE;
}

gboolean on_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button == GDK_BUTTON_PRIMARY) press_of(*static_cast<MainWindow*>(data)) = Press{};
  return FALSE;
}

gboolean on_motion(GtkWidget* view, GdkEventMotion* event, gpointer data) {
  auto& w = *static_cast<MainWindow*>(data);
  Press& p = press_of(w);
  if (!p.held || !(event->state & GDK_BUTTON1_MASK)) return FALSE;
  if (!p.moved)
    p.moved = gtk_drag_check_threshold(view, p.x_root, p.y_root, static_cast<int>(event->x_root),
                                       static_cast<int>(event->y_root));
  if (p.moved && p.wanted) begin_move(w, p, event->time);
  return FALSE;
}

}  // namespace

void watch_presses_for_drag(MainWindow& w) {
  g_object_set_data_full(G_OBJECT(w.view), PRESS_KEY, new Press, [](gpointer p) { delete static_cast<Press*>(p); });
  g_signal_connect(w.view, "button-press-event", G_CALLBACK(on_press), &w);
  g_signal_connect(w.view, "button-release-event", G_CALLBACK(on_release), &w);
  g_signal_connect(w.view, "motion-notify-event", G_CALLBACK(on_motion), &w);
}

void start_dragging(MainWindow& w) {
  Press& p = press_of(w);
  if (!p.held) return;
  p.wanted = true;
  if (p.moved) begin_move(w, p, GDK_CURRENT_TIME);
}

}  // namespace qv::shell
