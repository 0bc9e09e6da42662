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

#include <optional>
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

// Windows hands a program whose name ends in ".bat" or ".cmd" (in any letter
// case) to cmd.exe, which reads the whole line by rules of its own: "&",
// "|", "<", ">", "(", ")" and "^" outside double quotes start another
// command or escape, "%NAME%" is replaced by a variable's value even inside
// quotes, and a line break ends the command. Blanks and dots at the end of
// the name are not counted, as Windows drops them.
bool is_batch_file(std::string_view program);

// What follows cmd.exe's own path so that it runs exactly the batch file
// `script` with exactly `arguments`: "/d" (no AutoRun command of the
// registry runs first), "/e:on", "/v:off" (so "!" is plain text),
// "/s /c", and the script and its arguments in one pair of quotes that /s
// takes off again. The script is quoted; an argument is quoted when it is
// empty or holds a blank, a tab, or one of & | < > ( ) ^ , ; = (cmd's
// separators and operators), which are then plain text to cmd. The batch
// file sees each argument as written here (%1 with its quotes, %~1 without).
// Nothing when the script or an argument holds what cmd cannot pass
// unchanged: a "%", a double quote, a line break or a NUL; the start is then
// refused, never run as something else.
std::optional<std::string> cmd_batch_tail(std::string_view script, const std::vector<std::string>& arguments);

// The text the page sees (after its own "cannot start" words) when a batch
// file is refused so.
inline constexpr std::string_view CMD_CANNOT_PASS_SAFELY =
    "ที่อยู่หรืออาร์กิวเมนต์ของไฟล์ .bat/.cmd นี้มีอักขระที่ cmd ส่งต่อให้ไม่ได้";

// The same for a tail already written by another reader's rule (the raw
// line after the program): taken as it stands only when it holds nothing
// cmd reads as its own, none of % " & | < > ( ) ^ or a line break.
std::optional<std::string> cmd_batch_tail_raw(std::string_view script, std::string_view tail);

// Explorer's one argument: the folder to open, or "/select,<path>" (no blank
// after the comma) to open the folder of a file with the file selected. The
// path is quoted as above, and also when it holds a comma, where Explorer
// splits its line too: "a,b.png" bare would be read as "a" and "b.png".
enum class ExplorerShows { folder, file_selected };
std::string explorer_argument(ExplorerShows what, std::string_view path);

}  // namespace qv
