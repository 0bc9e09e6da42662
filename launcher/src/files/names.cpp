#include "files/names.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "core/text.h"
#include "core/utf8.h"
#include "core/windows_path.h"

namespace qv {
namespace {

static_assert(MOST_NUMBER_UNITS == 3 + std::numeric_limits<unsigned>::digits10 + 1, "\" (\", the digits, \")\"");

// Blanks and dots are trimmed together until neither is left at an end:
// trimmed once each, " . . " would leave " ", a name Windows refuses and not
// the "image" a name of only dots and blanks must give.
bool is_trimmed(char32_t c) { return c == U'.' || is_unicode_space(c); }

// The first 120 scalar values, fewer when more would pass the limit, then
// what the cut leaves at the end trimmed again: a cut may end in blanks.
void cut(std::u32string& text, NameLimit limit) {
  text.resize(std::min<size_t>({text.size(), 120, characters_within(text, limit.measure, limit.most)}));
  while (!text.empty() && is_trimmed(text.back())) text.pop_back();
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

std::string sanitize_file_name(std::string_view s, NameLimit limit) {
  std::u32string text = decode_utf8(s);
  for (char32_t& c : text)
    if (is_refused_in_file_name(c)) c = U'_';
  size_t begin = 0;
  while (begin < text.size() && is_trimmed(text[begin])) ++begin;
  text.erase(0, begin);
  cut(text, limit);
  if (text.empty()) return "image";
  // The mend comes after the cut, which can leave a device ("CON", blanks,
  // then more), and is cut again, so the "_" never pushes a name past its
  // limits and a second pass finds nothing to change. That cut never reaches
  // the device part: the "_" ends it, and no limit is that short.
  if (const auto device = windows_device_name_length(text)) {
    text.insert(*device, 1, U'_');
    cut(text, limit);
  }
  return encode_utf8(text);
}

std::string picture_extension(std::string_view url, NameLimit limit) {
  const std::string_view path = url.substr(0, url.find('?'));
  const auto component = last_component(path);
  if (!component) return "jpg";
  const auto dot = extension_dot(*component);
  if (!dot) return "jpg";
  std::u32string ext = decode_utf8(lower_case(component->substr(*dot + 1)));
  // Not the whole name rule (the extension is neither trimmed nor mended),
  // but a refused character would be refused in the name it ends: a ":"
  // writes an alternate stream of another file ("a.png:evil"), a NUL cuts
  // the name short.
  for (char32_t& c : ext)
    if (is_refused_in_file_name(c)) c = U'_';
  ext.resize(characters_within(ext, limit.measure, MOST_EXTENSION_UNITS));
  return encode_utf8(ext);
}

std::string picture_stem(std::string_view name, std::string_view ext, NameLimit limit) {
  const auto component = last_component(name);
  if (!component) return "image";
  const auto dot = extension_dot(*component);
  const size_t beside = MOST_NUMBER_UNITS + 1 + name_length(ext, limit.measure);
  return sanitize_file_name(dot ? component->substr(0, *dot) : *component, {limit.measure, limit.most - beside});
}

std::string numbered_file_name(std::string_view stem, std::string_view ext, unsigned k) {
  std::string name(stem);
  if (k > 1) name += " (" + std::to_string(k) + ")";
  return name + "." + std::string(ext);
}

}  // namespace qv
