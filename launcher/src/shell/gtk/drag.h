// shell/gtk/drag.h — the drag area's window move. The page asks for a drag
// on every first press of the drag area; the move starts only once the
// pointer has gone past the toolkit's drag threshold with the button still
// down. A click is no move: the window manager would take the pointer, and
// with it the second press of a double click, which the page turns into
// maximise or restore. Main thread.
#pragma once

#include "shell/gtk/window.h"

namespace qv::shell {

// Follows the primary presses, moves and releases that reach the view.
// Connected after the input layer, so each event is seen as the view gets it.
void watch_presses_for_drag(MainWindow& w);

// The page's request for the press it has just seen: the window follows the
// pointer from that press on, once the pointer has moved far enough (at
// once if it has already) and until the button is released. Nothing when
// the button is up again.
void start_dragging(MainWindow& w);

}  // namespace qv::shell
