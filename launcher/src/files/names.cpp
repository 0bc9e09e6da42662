#include "files/names.h"

#include <optional>

#include "core/text.h"
#include "core/windows_path.h"
#include "core/utf8.h"

namespace qv {
namespace {

bool is_refused_in_name(char32_t c) {
  switch (c) {
    case U'<': case U'>': case U':': case U'"': case U'/': case U'\\': case U'|': case U'?': case U'*':
      return true;
    default:
      return is_control_character(c);
  }
}

char32_t ascii_upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }

// Windows opens a device for these, not a file, whatever follows the first
// "." and whatever blanks stand before it: "nul.jpg" writes into nothing.
bool is_device_name(std::u32string_view base) {
  std::u32string upper;
  for (const char32_t c : base) upper += ascii_upper(c);
  if (upper == U"CON" || upper == U"PRN" || upper == U"AUX" || upper == U"NUL") return true;
  if (upper.size() != 4 || (upper.substr(0, 3) != U"COM" && upper.substr(0, 3) != U"LPT")) return false;
  const char32_t n = upper[3];
  return (n >= U'1' && n <= U'9') || n == U'\u00B9' || n == U'\u00B2' || n == U'\u00B3';
}

// A device name made an ordinary one: "_" after the part before the first
// "." (trailing blanks of that part left after it).
void avoid_device_name(std::u32string& name) {
  size_t end = std::min(name.find(U'.'), name.size());
  while (end > 0 && name[end - 1] == U' ') --end;
  if (is_device_name(std::u32string_view(name).substr(0, end))) name.insert(end, 1, U'_');
}

// The last component of a text read as a Windows path, the way a path
// library reads it: a leading drive ("C:") is a prefix, not a component;
// empty and "." components are skipped. Nothing when no component is left or
// the last one is "..".
std::optional<std::string_view> last_component(std::string_view path) {
  if (starts_with_drive(path)) path.remove_prefix(2);
  const auto parts = windows_path_parts(path);
  if (parts.empty() || parts.back() == "..") return std::nullopt;
  return parts.back();
}

// Where the extension starts: after the last "." that has text before it.
std::optional<size_t> extension_dot(std::string_view component) {
  const size_t dot = component.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return dot;
}

}  // namespace

std::string sanitize_file_name(std::string_view s) {
  std::u32string text = decode_utf8(s);
  for (char32_t& c : text)
    if (is_refused_in_name(c)) c = U'_';
  // Blanks and dots are trimmed together until neither is left at an end:
  // trimmed once each, " . . " would leave " ", a name Windows refuses and
  // not the "image" a name of only dots and blanks must give. The same holds
  // at the end the 120-character cut makes.
  const auto trimmable = [](char32_t c) { return c == U'.' || is_unicode_space(c); };
  size_t begin = 0, end = text.size();
  while (begin < end && trimmable(text[begin])) ++begin;
  while (end > begin && trimmable(text[end - 1])) --end;
  end = std::min(end, begin + 120);
  while (end > begin && trimmable(text[end - 1])) --end;
  std::u32string kept = text.substr(begin, end - begin);
  if (kept.empty()) return "image";
  avoid_device_name(kept);
  return encode_utf8(kept);
}

std::string picture_extension(std::string_view url) {
  const std::string_view path = url.substr(0, url.find('?'));
  const auto component = last_component(path);
  if (!component) return "jpg";
  const auto dot = extension_dot(*component);
  if (!dot) return "jpg";
  std::u32string ext = decode_utf8(lower_case(component->substr(*dot + 1)));
  // Not the full name rule (the extension keeps its own characters), but a
  // control character or NUL would change which file is written, and a ":"
  // would write an alternate stream of another file ("a.png:evil").
  for (char32_t& c : ext)
    if (is_control_character(c) || c == U':') c = U'_';
  return encode_utf8(ext);
}

std::string picture_stem(std::string_view name) {
  const auto component = last_component(name);
  if (!component) return "image";
  const auto dot = extension_dot(*component);
  return sanitize_file_name(dot ? component->substr(0, *dot) : *component);
}

std::string numbered_file_name(std::string_view stem, std::string_view ext, unsigned k) {
  std::string name(stem);
  if (k > 1) name += " (" + std::to_string(k) + ")";
  return name + "." + std::string(ext);
}

}  // namespace qv
