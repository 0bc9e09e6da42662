#include "core/path_text.h"

// std::is_same_v, a variable template, which the include check does not see.
#include <type_traits>  // IWYU pragma: keep

#include "core/utf16.h"

namespace qv {
namespace {

// Windows paths are UTF-16 in wchar_t; other systems' are bytes. Templates,
// so that only the branch of this system is compiled.
template <typename Native>
constexpr bool IS_WIDE = !std::is_same_v<Native, char>;

template <typename Native>
std::basic_string<Native> native_from_utf8(std::string_view text) {
  if constexpr (IS_WIDE<Native>) {
    static_assert(sizeof(Native) == sizeof(char16_t), "wide paths are UTF-16");
    const std::u16string units = utf16_from_utf8(text);
    return std::basic_string<Native>(units.begin(), units.end());
  } else {
    return std::basic_string<Native>(text);
  }
}

template <typename Native>
std::string utf8_from_native(const std::basic_string<Native>& native) {
  if constexpr (IS_WIDE<Native>)
    return utf8_from_utf16(std::u16string(native.begin(), native.end()));
  else
    return native;
}

}  // namespace

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(native_from_utf8<std::filesystem::path::value_type>(text));
}

std::string utf8_from_path(const std::filesystem::path& path) { return utf8_from_native(path.native()); }

}  // namespace qv
