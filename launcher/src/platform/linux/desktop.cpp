#include "platform/desktop.h"
#include "platform/linux/linux_spawn.h"
#include "platform/thread.h"

#include <gio/gio.h>
// WIFEXITED and WEXITSTATUS: <stdlib.h> defines them as well, and the
// include check credits them to whichever header came first.
#include <sys/wait.h>  // IWYU pragma: keep

#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace qv::platform {
namespace {

using Argv = std::vector<std::string>;

using linux_spawn::Spawned;

// Starts `argv` found on PATH, in a session of its own so that it outlives
// the launcher; its error output stays ours.
Spawned start(const Argv& argv) {
  using namespace linux_spawn;
  return spawn_program(argv, {.lookup = Lookup::search_path, .session = Session::own, .error = Stream::keep});
}

// Starts `argv`, not waited for by the caller. When it cannot be started, or
// ends with a failure, `fallback` (when given) is started in its place. The
// child is reaped on a thread of its own so that it never lingers (when no
// thread can be made it lingers until the launcher ends, without fallback).
Result<Unit> start_with_fallback(Argv argv, Argv fallback) {
  const Spawned started = start(argv);
  if (started.error != 0) {
    if (fallback.empty()) return fail(std::system_category().message(started.error));
    return start_with_fallback(std::move(fallback), {});
  }
  (void)start_detached_thread([pid = started.pid, fallback = std::move(fallback)]() mutable {
    const linux_spawn::Waited waited = linux_spawn::wait_for_child(pid);
    const bool succeeded = WIFEXITED(waited.status) && WEXITSTATUS(waited.status) == 0;
    if (!succeeded && !fallback.empty()) (void)start_with_fallback(std::move(fallback), {});
  });
  return Unit{};
}

// A file: URI for a local path, every byte outside the unreserved set
// percent-encoded; the result then needs no quoting inside a D-Bus literal.
std::string file_uri(const std::filesystem::path& path) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path.native()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(HEX[c >> 4]);
      uri.push_back(HEX[c & 15]);
    }
  }
  return uri;
}

Argv file_manager_call(std::string_view method, const std::filesystem::path& path) {
  return {"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
          "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1." + std::string(method),
          "['" + file_uri(path) + "']", ""};
}

}  // namespace

Result<Unit> show_file_in_file_manager(const std::filesystem::path& file) {
  return start_with_fallback(file_manager_call("ShowItems", file), {"xdg-open", file.parent_path().string()});
}

Result<Unit> open_folder(const std::filesystem::path& folder) {
  return start_with_fallback(file_manager_call("ShowFolders", folder), {"xdg-open", folder.string()});
}

Result<Unit> open_url_in_browser(std::string_view url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error)) return Unit{};
  std::string text = error != nullptr ? error->message : "the address could not be opened";
  g_clear_error(&error);
  return fail(std::move(text));
}

}  // namespace qv::platform
