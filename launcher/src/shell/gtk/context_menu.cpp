/*
 * Cuts every right-click menu of a view down to its editing actions. On each "context-menu"
 * signal, it removes the other items and any separator that would not sit between two kept items.
 * A menu with nothing left is not shown at all.
 */
#include "shell/gtk/context_menu.h"

#include <vector>

namespace qv::shell {
namespace {

// The menu is judged by stock action, so only the listed cut, copy, paste, delete, select, input
// and spelling actions survive.
bool is_edit_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return true;
    default:
      return false;
  }
}

// TRUE: no menu at all.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
  // The items are copied first, because removing from the menu while walking its own list would
  // change the list under the loop.
  std::vector<WebKitContextMenuItem*> items;
  for (GList* i = webkit_context_menu_get_items(menu); i != nullptr; i = i->next)
    items.push_back(WEBKIT_CONTEXT_MENU_ITEM(i->data));
  // Separators stay only between kept items, one at a time.
  bool after_item = false;
  WebKitContextMenuItem* separator = nullptr;
  // Example: [Copy, sep, Back, sep, Paste] keeps Copy, holds the first sep, drops Back, drops the
  // second sep because one is already held, and keeps Paste. Result: [Copy, sep, Paste].
  for (WebKitContextMenuItem* item : items) {
    if (webkit_context_menu_item_is_separator(item)) {
      if (after_item && separator == nullptr) separator = item;
      else webkit_context_menu_remove(menu, item);
      continue;
    }
    if (!is_edit_action(webkit_context_menu_item_get_stock_action(item))) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    separator = nullptr;
    after_item = true;
  }
  // A separator still held here has no kept item after it.
  if (separator != nullptr) webkit_context_menu_remove(menu, separator);
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

void keep_edit_items_only(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace qv::shell
