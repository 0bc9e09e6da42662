// tools/reg_tool.h — the command line of qv-reg, the stand-in of
// the system's `reg` tool over the file-backed registry. Installers,
// uninstallers and tests use it to add, query and delete entries.
//
//   add    KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA | /raw HEX] [/f]
//   delete KEY [/v NAME | /ve | /va] [/f]
//   query  KEY [/v NAME | /ve] [/raw]
//
// KEY begins with HKCU, HKLM, HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE and a
// backslash. TYPE is one of REG_SZ (the default), REG_EXPAND_SZ,
// REG_MULTI_SZ (DATA split at SEP, by default the two characters \0),
// REG_DWORD, REG_QWORD (decimal or 0x hex), REG_BINARY, REG_NONE (hex).
// /raw HEX stores exactly those bytes under TYPE, so malformed string data
// can be written; query /raw shows every value's bytes in hex. Without /f,
// an overwrite or deletion is confirmed on standard input.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qv::platform {

// Runs one command (the arguments after the program name) and answers the
// exit status: 0 done, 1 refused or not found, 2 bad command line.
int run_reg_tool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace qv::platform
