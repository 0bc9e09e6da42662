// shell/gtk/context_menu.h — the web view's own menu on a right click. The
// app has no navigation of its own (back, reload, open a link or an image
// elsewhere): a reload would drop what the page shows, an install's progress
// among it, while the install goes on. Only the edit items stay, for text.
// Main thread.
#pragma once

#include <webkit2/webkit2.h>

namespace qv::shell {

// Every menu of `view` keeps only its edit items (cut, copy, paste, delete,
// select all, input methods, spelling); a menu left with none is not shown.
void keep_edit_items_only(WebKitWebView* view);

}  // namespace qv::shell
