// core/utf16.h — UTF-16: the registry's text as UTF-16LE bytes, and the
// units of Windows paths. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// UTF-16 units as UTF-8: an unpaired surrogate becomes U+FFFD. NULs are kept.
std::string utf8_from_utf16(std::u16string_view units);

// UTF-8 text as UTF-16 units: each invalid sequence becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);

// UTF-16LE bytes as UTF-8: an odd last byte is ignored and an unpaired
// surrogate becomes U+FFFD. NULs are kept.
std::string utf8_from_utf16le(std::string_view bytes);

// UTF-8 text as UTF-16LE bytes, without a terminating NUL; nothing when the
// text is not valid UTF-8.
std::optional<std::string> utf16le_from_utf8(std::string_view text);

}  // namespace qv
