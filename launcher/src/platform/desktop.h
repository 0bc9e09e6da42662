// platform/desktop.h — handing a place to the desktop: a file or folder to
// the file manager, an address to the default browser. Any thread; nothing
// here waits for the program it starts.
//
// On Linux the file manager is reached through the desktop's standard
// interface (org.freedesktop.FileManager1 over D-Bus, by `gdbus`), with the
// default folder handler (`xdg-open`) when that interface does not answer.
// Those programs are found on PATH and run by argv, never through a shell,
// with the launcher's environment, standard input and output on /dev/null
// and no other inherited descriptor. The browser is the desktop's default
// handler of the address's scheme, started through GIO's launcher, which
// says when there is none or it cannot be started (`xdg-open` says so only
// through an exit status that may come when the browser ends).
//
// On Windows: explorer.exe from the Windows folder with "/select,<file>" or
// the folder as its one argument, and ShellExecuteExW for the address.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace qv::platform {

// Opens the folder of `file` with the file selected. Fails with the system's
// error text when no program could be started.
Result<Unit> show_file_in_file_manager(const std::filesystem::path& file);

// Opens `folder` (which need not exist) in the file manager. Fails as above.
Result<Unit> open_folder(const std::filesystem::path& folder);

// Opens `url`, unchanged, in the default browser. Fails with the launcher's
// text when no browser handles the address or it could not be started.
// Blocks while it reads the desktop's handler lists: blocking pool only.
Result<Unit> open_url_in_browser(std::string_view url);

}  // namespace qv::platform
