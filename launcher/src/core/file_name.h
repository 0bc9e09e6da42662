// core/file_name.h — what one file-name component must be for the systems
// we build for: the characters Windows refuses, the names it reads as
// devices, and how long a name may be. Pure; any thread. Every name formed
// from outside text (a game's, a picture's, an installer's) and every check
// of a path's parts answers with these, so the rules are one and every build
// can test both systems'.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qv {

// True for what a Windows file name cannot hold: < > : " / \ | ? * and the
// control characters (U+0000-U+001F, U+007F-U+009F).
bool is_refused_in_file_name(char32_t c);

// The length of the device part when Windows reads `part` (one component) as
// a device, not a file: the text before its first "." or ":", with the blanks
// at its end left out, is CON, PRN, AUX, NUL, COM1-9, LPT1-9, or COM or LPT
// with a superscript 1-3, ASCII letters in any case. So "nul.txt",
// "COM1 .png", "CON." and "con:x" are devices (lengths 3, 4, 3, 3), and
// "COM0", "CONSOLE", "a.nul" and "x con" are not (nothing).
std::optional<std::size_t> windows_device_name_length(std::u32string_view part);
bool is_windows_device_name(std::string_view part);  // the same on UTF-8 text

// How a system measures a name: Linux in UTF-8 bytes, Windows in UTF-16 units.
enum class NameMeasure { utf8_bytes, utf16_units };

struct NameLimit {
  NameMeasure measure;
  std::size_t most;  // the longest name the system takes, in its measure
};

inline constexpr NameLimit LINUX_NAME_LIMIT{NameMeasure::utf8_bytes, 255};
inline constexpr NameLimit WINDOWS_NAME_LIMIT{NameMeasure::utf16_units, 255};

// The limit of the system this build is for: the one place it is chosen.
#ifdef _WIN32
inline constexpr NameLimit SYSTEM_NAME_LIMIT = WINDOWS_NAME_LIMIT;
#else
inline constexpr NameLimit SYSTEM_NAME_LIMIT = LINUX_NAME_LIMIT;
#endif

// The length of `text` in `measure`.
std::size_t name_length(std::u32string_view text, NameMeasure measure);
std::size_t name_length(std::string_view text, NameMeasure measure);  // UTF-8; a bad byte counts as U+FFFD

// How many leading characters of `text` fit in `most` units of `measure`:
// a cut there never splits a character.
std::size_t characters_within(std::u32string_view text, NameMeasure measure, std::size_t most);

}  // namespace qv
