/*
 * Tests the file-name rules: which code points are refused in a name and how Windows device names
 * are detected. It also checks how a name is measured in UTF-8 bytes or UTF-16 units, and cut
 * without splitting a character.
 */
#include "core/file_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/utf8.h"

namespace qv {

TEST(FileName, RefusedCharactersAreWindowsNineAndEveryControlCharacter) {
  // The length 14 is given because the string holds a NUL, which would otherwise end it. The nine
  // Windows-forbidden characters come first, then the edges of the C0 range, DEL, and the edges of
  // the C1 range.
  for (const char32_t c : std::u32string(U"<>:\"/\\|?*\0\x1f\x7f\x80\x9f", 14)) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_TRUE(is_refused_in_file_name(c));
  }
  for (const char32_t c : std::u32string(U" .,-_#%'()[]{}~\xa0\u0e01\U0001F3AE")) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_FALSE(is_refused_in_file_name(c));
  }
}

TEST(FileName, DeviceNamesWhateverFollowsTheirFirstDotAndBlanks) {
  const struct {
    std::string part;
    std::optional<std::size_t> device;
  } cases[] = {
      {"CON", 3},        {"nul", 3},        {"Aux", 3},        {"prn", 3},
      {"COM1", 4},       {"lpt9", 4},       {"COM¹", 4},       {"LPT³", 4},
      {"nul.txt", 3},    {"COM1 .png", 4},  {"CON.", 3},       {"con  . .", 3},
      {"nul.tar.gz", 3}, {"con:x", 3},      {"AUX ", 3},
      {"COM0", {}},      {"COM10", {}},     {"CONSOLE", {}},   {"NULL", {}},
      {"a.nul", {}},     {"x con", {}},     {"CON_", {}},      {"ค่อน", {}},
      {"COM⁴", {}},      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(windows_device_name_length(decode_utf8(c.part)), c.device);
    EXPECT_EQ(is_windows_device_name(c.part), c.device.has_value());
  }
}

TEST(FileName, EachSystemMeasuresInItsOwnUnitsAndACutNeverSplitsACharacter) {
  std::u32string thai100(100, U'ก');
  const std::u32string mixed = U"a\u00e9\u0e01\U0001F3AE";  // 1, 2, 3, 4 bytes; 1, 1, 1, 2 units
  const struct {
    const char* what;
    std::u32string text;
    NameMeasure measure;
    // most is the limit, length the whole measure, fit the number of characters within the limit.
    std::size_t most, length, fit;
  } cases[] = {
      {"Thai in bytes", thai100, NameMeasure::utf8_bytes, 255, 300, 85},
      {"Thai in UTF-16", thai100, NameMeasure::utf16_units, 255, 100, 100},
      {"mixed in bytes, a cut inside the Thai letter", mixed, NameMeasure::utf8_bytes, 5, 10, 2},
      {"mixed in bytes, a cut inside the pair", mixed, NameMeasure::utf8_bytes, 9, 10, 3},
      {"mixed in UTF-16, a cut inside the pair", mixed, NameMeasure::utf16_units, 4, 5, 3},
      {"mixed in UTF-16, all", mixed, NameMeasure::utf16_units, 5, 5, 4},
      {"nothing fits", mixed, NameMeasure::utf8_bytes, 0, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(name_length(c.text, c.measure), c.length);
    EXPECT_EQ(name_length(encode_utf8(c.text), c.measure), c.length);
    EXPECT_EQ(characters_within(c.text, c.measure, c.most), c.fit);
  }
}

}  // namespace qv
