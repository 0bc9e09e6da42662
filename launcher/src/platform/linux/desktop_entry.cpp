#include "platform/linux/desktop_entry.h"

#include <string_view>

#include "core/text.h"

namespace qv::platform {
namespace {

// Characters after which an Exec argument must be quoted.
constexpr std::string_view RESERVED_CHARACTERS = " \t'><~|&;*?#()";
// Characters that would need escaping inside quotes. Readers of desktop
// entries (the GLib parser, the xdg-utils scripts) unescape them differently,
// so a path holding one is not registered rather than misread.
constexpr std::string_view UNSAFE_CHARACTERS = "\"`$\\";

}  // namespace

std::optional<std::string> url_handler_desktop_entry(const std::filesystem::path& exe) {
  const std::string& path = exe.native();
  if (path.empty() || path.front() != '/' || !is_valid_utf8(path)) return std::nullopt;
  bool quote = false;
  std::string program;
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    // A line break would end the Exec line and start a key of the attacker's choosing.
    if (u < 0x20 || u == 0x7f || UNSAFE_CHARACTERS.find(c) != std::string_view::npos) return std::nullopt;
    if (RESERVED_CHARACTERS.find(c) != std::string_view::npos) quote = true;
    // "%" starts a field code; a literal one is written twice.
    program += c == '%' ? std::string("%%") : std::string(1, c);
  }
  // Unquoted when possible: the xdg-utils fallback reads the program as the
  // Exec line's first word and does not understand quotes.
  if (quote) program = "\"" + program + "\"";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=QV-GAME\n"
         "Exec=" + program + " %u\n"
         "MimeType=x-scheme-handler/qvgame;\n"
         "NoDisplay=true\n"
         "Terminal=false\n";
}

}  // namespace qv::platform
