// shell/gtk/input.h — the web view's keys and pointer events, passed on in
// the order the player gave them (shell/input_order.h). Main thread.
#pragma once

#include <webkit2/webkit2.h>

namespace qv::shell {

// Watches the keys, presses, moves and wheel steps that the X server gives
// `view`, for as long as it lives: a key or pointer event waits while one of
// its kind is on its way to the page (sent, and not yet known to be seen),
// and everything after a waiting event waits behind it. The page has seen an
// event when a script sent after it has run in the page's thread. When that
// takes more than a few seconds, a new page loads or the page's process ends,
// whatever waits goes on in order. Events that the view hands back to the
// toolkit, or that a program sends it, pass at once. Takes GDK's event
// handler for the process (the toolkit's own still handles every event), so
// it tells the X server's events from others.
void keep_input_in_order(WebKitWebView* view);

}  // namespace qv::shell
