// core/command_line.h — a Windows command line made from separate
// arguments. Pure; any thread.
//
// Windows hands a program one text, which the program splits again by the
// C runtime's rule (CommandLineToArgvW): blanks and tabs separate, double
// quotes group, and backslashes are plain unless they stand before a double
// quote, where 2n backslashes give n and a group mark, 2n+1 give n and a
// literal quote. Quoting by that rule makes every argument arrive unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One argument as it must be written: wrapped in double quotes when it is
// empty or holds a blank, a tab or "/" (so a value like "/S" inside an
// argument is never taken for a switch); a double quote inside escaped with
// a backslash, and the backslashes before it, or before the closing quote,
// doubled.
std::string quote_windows_argument(std::string_view argument);

// The arguments quoted and joined with single blanks.
std::string windows_command_line(const std::vector<std::string>& arguments);

}  // namespace qv
