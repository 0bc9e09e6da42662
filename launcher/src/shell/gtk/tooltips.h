// shell/gtk/tooltips.h — the web view's tooltips stay with what the pointer
// rests on. The web view shows an element's tooltip until the pointer moves,
// even when a click has put a dialog over that element or the window has
// moved the element away; a tooltip that arrives late from a busy page then
// sits over the dialog. So after a press or a key, and after the window is
// maximised or restored, no tooltip shows until the pointer moves. Main
// thread.
#pragma once

#include <gtk/gtk.h>

namespace qv::shell {

// Watches `view`'s presses, keys and pointer motion for the rule above.
void keep_tooltips_with_pointer(GtkWidget* view);

// Hides `view`'s tooltip and holds any other back until the pointer moves.
void drop_tooltip(GtkWidget* view);

}  // namespace qv::shell
