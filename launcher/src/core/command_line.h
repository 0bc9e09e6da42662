// core/command_line.h — a Windows command line made from separate
// arguments. Pure; any thread.
//
// Windows hands a program one text, which the program splits again by the
// C runtime's rule (CommandLineToArgvW): blanks and tabs separate, double
// quotes group, and backslashes are plain unless they stand before a double
// quote, where 2n backslashes give n and a group mark, 2n+1 give n and a
// literal quote. Quoting by that rule makes every argument arrive unchanged.
//
// Many programs (installers above all) also read the raw line for switches
// of their own, and take "/S" only where a blank or the end follows it, so a
// switch must arrive bare: nothing is quoted that the rule does not need.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One argument as it must be written: wrapped in double quotes when it is
// empty or holds a blank, a tab, a double quote or one of `also_wrap_for`
// (a reader's own separators), bare otherwise; a double quote inside escaped
// with a backslash, and the backslashes before it, or before the closing
// quote, doubled.
std::string quote_windows_argument(std::string_view argument, std::string_view also_wrap_for = {});

// The arguments quoted and joined with single blanks.
std::string windows_command_line(const std::vector<std::string>& arguments);

// Explorer's one argument: the folder to open, or "/select,<path>" (no blank
// after the comma) to open the folder of a file with the file selected. The
// path is quoted as above, and also when it holds a comma, where Explorer
// splits its line too: "a,b.png" bare would be read as "a" and "b.png".
enum class ExplorerShows { folder, file_selected };
std::string explorer_argument(ExplorerShows what, std::string_view path);

}  // namespace qv
