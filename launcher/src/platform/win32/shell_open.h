// platform/win32/shell_open.h — handing a file or an address to the Windows
// shell with the verb "open", shown normally, as a user's double click
// would: the shell picks the handler, and for a program whose manifest asks
// for administrator rights it shows the elevation prompt (a plain process
// start fails such a program with "the requested operation requires
// elevation"). Any thread; does not wait for what it starts.
#pragma once

#include <string_view>

#include "core/result.h"

namespace qv::platform::win32 {

// `target` (a program's absolute path, or an address) opened with
// `parameters` as the raw command line after the program ("" for none).
// The shell shows no error box of its own; a failure comes back with the
// system's text, and text that is not UTF-8 starts nothing.
Result<Unit> shell_open(std::string_view target, std::string_view parameters);

}  // namespace qv::platform::win32
