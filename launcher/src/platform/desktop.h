// platform/desktop.h — handing a place to the desktop: a file or folder to
// the file manager, an address to the default browser. Any thread; nothing
// here waits for the program it starts.
//
// On Linux the file manager is reached through the desktop's standard
// interface (org.freedesktop.FileManager1 over D-Bus, by `gdbus`), with the
// default folder handler (`xdg-open`) when that interface does not answer;
// the browser is the default handler of the address (`xdg-open`). Programs
// are found on PATH and run by argv, never through a shell, with the
// launcher's environment, standard input and output on /dev/null and no
// other inherited descriptor.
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

// Opens `url`, unchanged, in the default browser. Fails with the system's
// error text when the opener could not be started.
Result<Unit> open_url_in_browser(std::string_view url);

}  // namespace qv::platform
