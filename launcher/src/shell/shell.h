// shell/shell.h — the desktop shell: the one window with the page, the
// bridge that gives the page `__SHELL__`, events to the page and the shell's
// own operations (window, opener, process). Needs core, and platform for the
// single-instance channel only; never app or a feature module: main hands it
// the command handler and the page's files.
//
// Threads: init, create_main_window and run on the main thread; emit,
// bring_window_forward and quit from any thread. Everything another thread
// sends reaches the main thread through one FIFO, so a command's answer never
// overtakes the events sent before it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "core/shell_config.h"

namespace qv::shell {

// Called once per page command, on the main thread, with exactly one call of
// the reply to follow (any thread). Returns false, without replying, when the
// name is not a command.
using CommandReply = std::function<void(Result<ordered_json>)>;
using CommandHandler = std::function<bool(std::string_view name, JsonWithDuplicates args, CommandReply reply)>;

// The answer to the failure "no such command".
using NotFound = std::function<Failure(std::string_view name)>;

struct PageFile {
  std::string bytes;
  std::string content_type;
};
// A page file by its key ("/index.html"); nothing when there is none.
using PageFiles = std::function<std::optional<PageFile>(std::string_view key)>;

struct Options {
  std::string app_name;
  std::string version;
  WindowSettings window;
  PermissionGrant grant;
  std::optional<std::string> icon_png;
  std::filesystem::path data_dir;   // persistent web storage
  std::filesystem::path cache_dir;  // the web view's caches
  CommandHandler commands;
  NotFound command_not_found;
  PageFiles files;
  // Test builds only: let WebKit's WebDriver drive the window.
  bool allow_automation = false;
  // Test builds only: the endless decorations move even where the web view
  // draws in software, as on a machine with a GPU.
  bool keep_decorations_moving = false;
  // Test builds only: the web view trusts what this CA bundle signed for
  // these servers (https addresses), as the back end does; empty: nothing.
  std::string test_ca_file;
  std::vector<std::string> test_ca_servers;
};

// Opens the display. Fails with the toolkit's reason. Main thread, once.
Result<Unit> init(int* argc, char*** argv);

// Creates the window from the options and starts loading its page. Fails when
// the web view cannot be made. Main thread, once, after init.
Result<Unit> create_main_window(Options options);

// Runs the event loop until the window closes or the page ends the program.
// Returns the exit status. Main thread.
int run();

// True when the page asked to restart the program (the caller starts it again
// once the loop has ended).
bool restart_requested();

// Sends an event to the page: its listeners of `name` get {event, id, payload}.
void emit(std::string_view name, const ordered_json& payload);

// Unminimises, shows and focuses the window; nothing when there is none.
void bring_window_forward();

// Ends the loop (the window closes) with status 0.
void quit();

}  // namespace qv::shell
