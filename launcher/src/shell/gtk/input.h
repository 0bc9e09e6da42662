// shell/gtk/input.h — the web view's keys and pointer events, passed on in
// the order the player gave them (shell/input_order.h). Main thread.
#pragma once

#include <webkit2/webkit2.h>

namespace qv::shell {

// Watches the keys and pointer events given to `view` for as long as it
// lives: each goes on once the page has seen the one before. The page has
// seen an event when a script sent after it has run in the page's thread.
// When that takes more than a few seconds, a new page loads or the page's
// process ends, whatever waits goes on in order.
void keep_input_in_order(WebKitWebView* view);

}  // namespace qv::shell
