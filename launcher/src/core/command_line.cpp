#include "core/command_line.h"

namespace qv {

std::string quote_windows_argument(std::string_view argument, std::string_view also_wrap_for) {
  const bool wrap = argument.empty() || argument.find_first_of(" \t\"") != std::string_view::npos ||
                    argument.find_first_of(also_wrap_for) != std::string_view::npos;
  std::string out;
  if (wrap) out += '"';
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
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

std::string explorer_argument(ExplorerShows what, std::string_view path) {
  const std::string quoted = quote_windows_argument(path, ",");
  return what == ExplorerShows::file_selected ? "/select," + quoted : quoted;
}

}  // namespace qv
