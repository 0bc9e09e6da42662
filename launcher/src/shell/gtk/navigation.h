// shell/gtk/navigation.h — what the window's frames may load. The main frame
// shows the app's page, loaded by the shell, and nothing else; embedded
// frames (the guides' videos) load the web; a link the user clicks, or a
// window the user asks for, opens in the default browser instead. Main thread.
//
// WebKit does not say which frame a navigation is for. Every navigation is
// decided by one rule, and the main frame's answer is checked again before
// it shows: only then is the main frame known.
#pragma once

#include <string_view>

#include "shell/gtk/window.h"

namespace qv::shell {

enum class NavigationKind { link, form, other };
enum class Verdict { load, refuse, to_browser };

// A navigation of any frame to `uri`; `by_user` when a click of the user
// started it. The app's own addresses load (the main frame's answer is
// checked by the page rule below); about: never does, as it has no answer to
// check, and a frame it is refused keeps the document it has; a link goes to
// the browser when the user clicked it, else nowhere; a form goes nowhere;
// http, https, data and blob load.
Verdict decide_navigation(std::string_view uri, NavigationKind kind, bool by_user);

// A request for a new window: the browser takes it when the user asked.
Verdict decide_new_window(std::string_view uri, bool by_user);

// The main frame's answer for `uri` may show: it is the window's page `page`
// (its address with any query or fragment) and the shell asked for it.
bool may_show_in_main_frame(std::string_view uri, std::string_view page, bool asked_by_shell);

// Holds the window's view to the rules above, keeps any error page of
// another address out of the main frame, and loads the page again when its
// web process ends.
void keep_to_app_page(MainWindow& w);

// Loads the window's page: the one load the main frame shows.
void load_app_page(MainWindow& w);

}  // namespace qv::shell
