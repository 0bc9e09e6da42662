/*
 * Builds Windows command lines from separate arguments. `quote_windows_argument` follows the C
 * runtime's splitting rule, and `windows_command_line` joins its results. `cmd_batch_tail` and
 * `cmd_batch_tail_raw` build the tail for cmd.exe and refuse any text cmd would alter.
 * `explorer_argument` reuses the same quoting, adding the comma.
 */
#include "core/command_line.h"

namespace qv {

std::string quote_windows_argument(std::string_view argument, std::string_view also_wrap_for) {
  const bool wrap = argument.empty() || argument.find_first_of(" \t\"") != std::string_view::npos ||
                    argument.find_first_of(also_wrap_for) != std::string_view::npos;
  std::string out;
  if (wrap) out += '"';
  // Backslashes are counted and held back, because their number depends on what follows them:
  // before a quote they become 2n+1, before any other character they stay n.
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Example: x"y becomes "x\"y", and a\"b becomes "a\\\"b" (three backslashes, then the
      // quote).
      out.append(2 * backslashes + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Before the closing quote the backslashes would escape it: double them.
  out.append(wrap ? 2 * backslashes : backslashes, '\\');
  if (wrap) out += '"';
  return out;
}

std::string windows_command_line(const std::vector<std::string>& arguments) {
  std::string out;
  for (const auto& argument : arguments) {
    if (!out.empty()) out += ' ';
    out += quote_windows_argument(argument);
  }
  return out;
}

bool is_batch_file(std::string_view program) {
  // Windows drops blanks and dots at the end of a name: "a.bat. " is a.bat.
  while (!program.empty() && (program.back() == ' ' || program.back() == '.')) program.remove_suffix(1);
  // The four characters checked are the last ones left after trimming, so "A.BAT. " matches as
  // ".bat".
  if (program.size() < 4) return false;
  std::string ending(program.substr(program.size() - 4));
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ending == ".bat" || ending == ".cmd";
}

namespace {

// What cmd changes or ends on, quoted or not.
constexpr std::string_view CMD_CANNOT_PASS{"%\"\r\n\0", 5};
// What cmd reads as its own outside quotes, with the separators of its
// arguments.
constexpr std::string_view CMD_QUOTE_FOR = " \t&|<>()^,;=";

std::string cmd_tail(std::string_view script, std::string_view rest) {
  std::string out = "/d /e:on /v:off /s /c \"\"";
  out += script;
  out += '"';
  out += rest;
  out += '"';
  return out;
}

}  // namespace

// Example: script C:\x.bat with {"a b", "c"} gives `/d /e:on /v:off /s /c ""C:\x.bat" "a b" c"`.
// /s strips the outer pair, leaving `"C:\x.bat" "a b" c`.
std::optional<std::string> cmd_batch_tail(std::string_view script, const std::vector<std::string>& arguments) {
  if (script.find_first_of(CMD_CANNOT_PASS) != std::string_view::npos) return std::nullopt;
  std::string rest;
  for (const auto& argument : arguments) {
    if (argument.find_first_of(CMD_CANNOT_PASS) != std::string::npos) return std::nullopt;
    // Quoting makes cmd's operators and separators inside an argument plain text. A "%" or a quote
    // is refused above, because quoting cannot protect either one.
    const bool quote = argument.empty() || argument.find_first_of(CMD_QUOTE_FOR) != std::string::npos;
    rest += ' ';
    if (quote) rest += '"';
    rest += argument;
    if (quote) rest += '"';
  }
  return cmd_tail(script, rest);
}

std::optional<std::string> cmd_batch_tail_raw(std::string_view script, std::string_view tail) {
  if (script.find_first_of(CMD_CANNOT_PASS) != std::string_view::npos) return std::nullopt;
  // The raw tail is never requoted, so any operator in it is refused rather than guessed at.
  if (tail.find_first_of(CMD_CANNOT_PASS) != std::string_view::npos ||
      tail.find_first_of("&|<>()^") != std::string_view::npos)
    return std::nullopt;
  // An empty tail adds no blank after the script's closing quote.
  return cmd_tail(script, tail.empty() ? std::string() : " " + std::string(tail));
}

std::string explorer_argument(ExplorerShows what, std::string_view path) {
  const std::string quoted = quote_windows_argument(path, ",");
  // The comma after /select is written with no blank; the path alone is quoted, and a comma inside
  // it forces quotes.
  return what == ExplorerShows::file_selected ? "/select," + quoted : quoted;
}

}  // namespace qv
