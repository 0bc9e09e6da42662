// games/installer_file.h — the name a downloaded installer is saved under.
// Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// "<id>-<version>-setup.exe": in the id each character (not byte) other than
// an ASCII letter, digit or "-" becomes one "_"; in the version each
// character a Windows file name cannot hold (\ / : * ? " < > | and U+0000 to
// U+001F) becomes "_", so the name never leaves its folder.
std::string installer_file_name(std::string_view game_id, std::string_view version);

}  // namespace qv
