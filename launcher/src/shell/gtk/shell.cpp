// The shell's public face on GTK: everything else sits in this folder.
#include "shell/shell.h"

#include <gtk/gtk.h>

#include <string>
#include <utility>

#include "shell/gtk/bridge.h"
#include "shell/gtk/main_queue.h"
#include "shell/gtk/window.h"

namespace qv::shell {

Result<Unit> init(int* argc, char*** argv) {
  if (!gtk_init_check(argc, argv)) return fail("cannot open the display");
  return Unit{};
}

Result<Unit> create_main_window(Options options) { return open_main_window(std::move(options)); }

int run() {
  // Without a window there is no loop to run, so the status recorded so far is returned at once.
  if (main_window() != nullptr) gtk_main();
  return loop_status();
}

bool restart_requested() { return is_restart_requested(); }

void emit(std::string_view name, const ordered_json& payload) {
  // The name is copied into a string because the caller's view may not outlive the posted task;
  // the window is looked up only when the task runs, so an event posted after the window is gone
  // is dropped.
  post_to_main([name = std::string(name), payload] {
    if (MainWindow* w = main_window()) deliver_event(*w, name, payload);
  });
}

void bring_window_forward() {
  post_to_main([] {
    if (MainWindow* w = main_window()) bring_forward(*w);
  });
}

void quit() {
  post_to_main([] { end_loop(0); });
}

}  // namespace qv::shell
