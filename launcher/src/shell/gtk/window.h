// shell/gtk/window.h — the window "main" and its web view, and the window
// operations the page may ask for. Main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/shell.h"

namespace qv::shell {

struct MainWindow {
  Options options;
  std::string page_url;  // the window's page on the app's origin
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  int last_width = 0;  // for telling a real size change from a repaint
  int last_height = 0;
  bool page_load_asked = false;  // the shell loads the page: its answer may show
  bool page_shown = false;       // the page has loaded since the shell last loaded it
};

// The window labelled "main" with its web view; nullptr before it is made
// and after it is gone.
MainWindow* main_window();

// Builds the window, its web context (persistent storage, the app scheme,
// the bridge) and loads the first page.
Result<Unit> open_main_window(Options options);

bool is_maximized(const MainWindow& w);
bool is_minimized(const MainWindow& w);
void toggle_maximize(MainWindow& w);
void bring_forward(MainWindow& w);

// Opens `url` in the system's default handler when its scheme is one of the
// grant's openable schemes; `done` gets the outcome.
void open_in_default_handler(const MainWindow& w, const std::string& url, std::function<void(Result<Unit>)> done);

// Ends the loop with `status`; the first status given is the one run() returns.
void end_loop(int status);
int loop_status();

// Asks the caller of run() to start the program again once the loop is over.
void restart_after_loop();
bool is_restart_requested();

}  // namespace qv::shell
