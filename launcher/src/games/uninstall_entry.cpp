/*
 * Reads one program's Uninstall key from the registry and normalizes its values.
 * read_uninstall_entry checks the name, tries the user's hive and then the machine's, and reads
 * each value through read_text, which converts it with registry_text. Each path value then goes
 * through the cleaner chosen for it. registry_text and both cleaners can also be called on their
 * own.
 */
#include "games/uninstall_entry.h"

#include <cstdint>

#include "core/text.h"
#include "core/utf16.h"
#include "core/utf8.h"

namespace qv {
namespace {

// The trailing backslash lets the product name be appended as the key's last component.
constexpr std::string_view UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool is_single_key_name(std::string_view name) {
  if (name.empty()) return false;
  // The check is made on decoded characters, so a control character encoded in several UTF-8 bytes
  // is caught as well.
  for (const char32_t c : decode_utf8(name)) {
    if (c == U'\\' || is_control_character(c)) return false;
  }
  return true;
}

// An optional "+" or "-", then at least one ASCII digit, within signed 32 bits.
bool is_int32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Stopping once the value passes 2147483648 keeps a long run of digits from overflowing the
    // accumulator; "2147483648" is accepted only with "-".
    if (value > 2147483648u) return false;
  }
  // Example: "-2147483648" passes, "2147483648" fails, and "+" or "-" alone fails as empty.
  return negative || value <= 2147483647u;
}

std::optional<std::string> read_text(const platform::RegistryKey& key, std::string_view name) {
  const auto value = key.read_value(name);
  if (!value) return std::nullopt;
  return registry_text(*value);
}

// The cleaner is passed in so DisplayIcon can drop an icon index while the other two paths keep
// their commas.
std::optional<std::string> read_path(const platform::RegistryKey& key, std::string_view name,
                                     std::string (*clean)(std::string_view)) {
  auto text = read_text(key, name);
  if (!text) return std::nullopt;
  return clean(*text);
}

}  // namespace

std::optional<std::string> registry_text(const platform::RegistryValue& value) {
  using namespace platform;
  if (value.type != reg_type::sz && value.type != reg_type::expand_sz && value.type != reg_type::multi_sz)
    return std::nullopt;
  std::string text = utf8_from_utf16le(value.data);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  if (value.type == reg_type::expand_sz) text = expand_environment_references(text);
  if (value.type == reg_type::multi_sz) {
    for (char& c : text)
      if (c == '\0') c = '\n';
  }
  if (is_blank(text)) return std::nullopt;
  return text;
}

std::string clean_registry_path(std::string_view value) {
  const std::string_view t = trim_unicode_space(value);
  if (!t.empty() && t.front() == '"') {
    const std::string_view inner = t.substr(1);
    return std::string(inner.substr(0, inner.find('"')));
  }
  return std::string(t);
}

std::string clean_icon_path(std::string_view value) {
  const std::string_view t = trim_unicode_space(value);
  // A quoted icon path loses its index together with everything after the closing quote:
  // "\"a.ico\",0" gives a.ico.
  if (!t.empty() && t.front() == '"') return clean_registry_path(t);
  const std::size_t comma = t.rfind(',');
  // Example: " game.exe, -3 " is trimmed, the text after the last comma is "-3", which is
  // accepted, so the answer is "game.exe"; "dir,x" is kept whole.
  if (comma != std::string_view::npos && is_int32(trim_unicode_space(t.substr(comma + 1))))
    return std::string(trim_unicode_space(t.substr(0, comma)));
  return std::string(t);
}

std::optional<UninstallEntry> read_uninstall_entry(std::string_view product_name) {
  if (!is_single_key_name(product_name)) return std::nullopt;
  const std::string path = std::string(UNINSTALL_KEY) + std::string(product_name);
  // The first hive in which the key opens wins, even if the machine's key holds values that the
  // user's key lacks.
  for (const auto hive : {platform::Hive::current_user, platform::Hive::local_machine}) {
    const auto key = platform::open_registry_key(hive, path);
    if (!key) continue;
    return UninstallEntry{
        read_text(*key, "DisplayVersion"),
        read_path(*key, "InstallLocation", clean_registry_path),
        read_path(*key, "DisplayIcon", clean_icon_path),
        read_path(*key, "UninstallString", clean_registry_path),
    };
  }
  return std::nullopt;
}

}  // namespace qv
