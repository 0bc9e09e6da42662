// platform/url_scheme.h — making the desktop start the program for links in
// its URL scheme. Blocks the calling thread while the system tools run.
#pragma once

#include <filesystem>

namespace qv::platform {

// Registers `exe` for the current user as the handler of "qvgame:" links, so
// that the desktop starts it with the link as its one argument. Overwrites
// an earlier registration. Every failure is ignored: the program runs the
// same without it.
//
// On Linux: the desktop entry "qvgame.desktop" under the user's applications
// folder ($XDG_DATA_HOME/applications), then `xdg-mime default` for
// x-scheme-handler/qvgame. A path that cannot be written safely into a
// desktop entry is not registered.
//
// On Windows: four runs of System32's reg.exe under
// HKCU\Software\Classes\qvgame (the default value "URL:QV-GAME", an empty
// "URL Protocol", DefaultIcon "<exe>",0 and shell\open\command "<exe>" "%1").
void register_url_scheme_handler(const std::filesystem::path& exe);

}  // namespace qv::platform
