/*
 * Tests the helpers that turn raw registry values into text and paths. clean_icon_path and
 * clean_registry_path strip quotes, arguments and surrounding white space. registry_text decodes
 * the string types from UTF-16LE, joins multi-strings with line feeds and expands expandable
 * strings from the process environment.
 */
#include "games/uninstall_entry.h"

#include <gtest/gtest.h>

#include "core/utf16.h"
#include "support/test_env.h"

namespace qv {
namespace {

using platform::RegistryValue;
namespace reg_type = platform::reg_type;

// The icon index is the display icon's alone: a folder or an uninstaller
// whose name ends in ",2" is a path like any other.
TEST(CleanRegistryPath, ReducesStoredValuesToBarePaths) {
  // Each input passes through both cleaners, so one row shows where they differ. Only
  // clean_icon_path drops a trailing ,N index, and only when N fits a signed 32-bit integer:
  // -2147483648 is dropped, while 2147483648 and -2147483649 stay.
  struct Case {
    const char* name;
    std::string in;
    std::string icon;  // clean_icon_path
    std::string path;  // clean_registry_path
  } cases[] = {
      {"quoted with icon index", "\"C:\\Games\\Demo\\demo.exe\",0", "C:\\Games\\Demo\\demo.exe", "C:\\Games\\Demo\\demo.exe"},
      {"quoted with arguments", "\"C:\\Games\\Demo\\uninstall.exe\" /S", "C:\\Games\\Demo\\uninstall.exe",
       "C:\\Games\\Demo\\uninstall.exe"},
      {"quoted folder ending in a number", "\"C:\\Games\\Ico,2\"", "C:\\Games\\Ico,2", "C:\\Games\\Ico,2"},
      {"no closing quote", "\"C:\\Games\\Demo\\demo.exe", "C:\\Games\\Demo\\demo.exe", "C:\\Games\\Demo\\demo.exe"},
      {"icon index", "C:\\Games\\Demo\\demo.exe,0", "C:\\Games\\Demo\\demo.exe", "C:\\Games\\Demo\\demo.exe,0"},
      {"folder ending in a number", "C:\\Games\\Ico,2", "C:\\Games\\Ico", "C:\\Games\\Ico,2"},
      {"folder ending in a number and a blank", "C:\\Games\\Game, 2 ", "C:\\Games\\Game", "C:\\Games\\Game, 2"},
      {"negative index after a blank", "C:\\Games\\Demo\\demo.exe, -3", "C:\\Games\\Demo\\demo.exe",
       "C:\\Games\\Demo\\demo.exe, -3"},
      {"plus sign", "C:\\Games\\Demo\\demo.exe,+7", "C:\\Games\\Demo\\demo.exe", "C:\\Games\\Demo\\demo.exe,+7"},
      {"comma inside the path", "C:\\Games\\A,B\\demo.exe", "C:\\Games\\A,B\\demo.exe", "C:\\Games\\A,B\\demo.exe"},
      {"index out of range", "C:\\Games\\Demo\\demo.exe,2147483648", "C:\\Games\\Demo\\demo.exe,2147483648",
       "C:\\Games\\Demo\\demo.exe,2147483648"},
      {"lowest index", "C:\\d.exe,-2147483648", "C:\\d.exe", "C:\\d.exe,-2147483648"},
      {"below the lowest", "C:\\d.exe,-2147483649", "C:\\d.exe,-2147483649", "C:\\d.exe,-2147483649"},
      {"sign alone", "C:\\Games\\Demo\\demo.exe,-", "C:\\Games\\Demo\\demo.exe,-", "C:\\Games\\Demo\\demo.exe,-"},
      {"two signs", "C:\\d.exe,+-1", "C:\\d.exe,+-1", "C:\\d.exe,+-1"},
      {"nothing after the comma", "C:\\Games\\Demo\\demo.exe,", "C:\\Games\\Demo\\demo.exe,", "C:\\Games\\Demo\\demo.exe,"},
      {"last comma only", "C:\\x,1,2", "C:\\x,1", "C:\\x,1,2"},
      {"non-ASCII digit is no number", "C:\\d.exe,\xD9\xA1", "C:\\d.exe,\xD9\xA1", "C:\\d.exe,\xD9\xA1"},
      {"trimmed by Unicode white space", "\xC2\xA0 /g/demo.exe\xE3\x80\x80", "/g/demo.exe", "/g/demo.exe"},
      {"blanks inside quotes kept", "  \" C:\\Demo\\d.exe \" ,0", " C:\\Demo\\d.exe ", " C:\\Demo\\d.exe "},
      {"text before the index trimmed", "C:\\d.exe  , 1", "C:\\d.exe", "C:\\d.exe  , 1"},
  };
  // A quoted input ends at its closing quote, so both cleaners drop the arguments or index after
  // it. Blanks inside the quotes are kept, and a quoted folder ending in ",2" keeps its suffix.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clean_icon_path(c.in), c.icon);
    EXPECT_EQ(clean_registry_path(c.in), c.path);
  }
}

// The dereference assumes the conversion succeeds for the test texts.
std::string utf16(std::string_view text) { return *utf16le_from_utf8(text); }

// Only the string types yield text; a number, binary data and an untyped value yield none even
// when their bytes spell text. Trailing terminators and an odd last byte are dropped, a NUL in
// mid-string is kept, an unpaired surrogate becomes the replacement character, and a value that is
// blank after decoding gives nullopt.
TEST(RegistryText, OnlyNonBlankTextTypesAreText) {
  // Two zero bytes make one UTF-16 terminator.
  const std::string nul2(2, '\0');
  struct Case {
    const char* name;
    RegistryValue in;
    std::optional<std::string> want;
  } cases[] = {
      {"string with terminator", {reg_type::sz, utf16("1.2.0") + nul2}, "1.2.0"},
      {"string without terminator", {reg_type::sz, utf16("1.2.0")}, "1.2.0"},
      {"several terminators", {reg_type::sz, utf16("v") + nul2 + nul2 + nul2}, "v"},
      {"odd length", {reg_type::sz, utf16("ab") + "c"}, "ab"},
      {"unpaired surrogate", {reg_type::sz, utf16("a") + std::string("\x3D\xD8", 2)}, "a\xEF\xBF\xBD"},
      {"multi-string joined by line feeds", {reg_type::multi_sz, utf16("a") + nul2 + utf16("b") + nul2 + nul2}, "a\nb"},
      {"blanks kept around text", {reg_type::sz, utf16(" 1.0 ") + nul2}, " 1.0 "},
      {"NUL inside a string kept", {reg_type::sz, utf16("a") + nul2 + utf16("b")}, std::string("a\0b", 3)},
      {"blank", {reg_type::sz, utf16(" \t ") + nul2}, std::nullopt},
      {"empty", {reg_type::sz, ""}, std::nullopt},
      {"only a terminator", {reg_type::sz, nul2}, std::nullopt},
      {"one odd byte", {reg_type::sz, "A"}, std::nullopt},
      {"blank multi-string", {reg_type::multi_sz, utf16(" ") + nul2 + nul2}, std::nullopt},
      {"number", {reg_type::dword, std::string("\x01\x00\x00\x00", 4)}, std::nullopt},
      {"binary holding text", {reg_type::binary, utf16("1.0")}, std::nullopt},
      {"no type", {reg_type::none, utf16("1.0")}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(registry_text(c.in), c.want);
  }
}

// Installers write folders as expandable strings; the system's readers
// expand them with the user's environment before anything else is judged.
TEST(RegistryText, ExpandableStringsAreExpandedFromTheEnvironment) {
  // Non-ASCII letters in the value check that expansion keeps multi-byte text whole.
  test::set_env("QV_TEST_GAMES", "C:\\Users\\สมชาย\\AppData\\Local\\Games");
  test::set_env("QV_TEST_BLANK", " ");
  // Cleared explicitly so that the unknown-name cases hold even if the variable exists in the
  // environment.
  test::set_env("QV_TEST_UNSET", std::nullopt);
  const std::string nul2(2, '\0');
  struct Case {
    const char* name;
    RegistryValue in;
    // Each %NAME% is replaced by its value. An unknown name stays as written, and the scan resumes
    // after its closing percent sign, so a following name still expands. Only expand_sz values are
    // expanded, and blankness is judged after expansion.
    std::optional<std::string> want;
  } cases[] = {
      {"a folder", {reg_type::expand_sz, utf16("%QV_TEST_GAMES%\\Exp") + nul2}, "C:\\Users\\สมชาย\\AppData\\Local\\Games\\Exp"},
      {"inside quotes with arguments", {reg_type::expand_sz, utf16("\"%QV_TEST_GAMES%\\u.exe\" /S")},
       "\"C:\\Users\\สมชาย\\AppData\\Local\\Games\\u.exe\" /S"},
      {"twice", {reg_type::expand_sz, utf16("%QV_TEST_GAMES%;%QV_TEST_GAMES%")},
       "C:\\Users\\สมชาย\\AppData\\Local\\Games;C:\\Users\\สมชาย\\AppData\\Local\\Games"},
      {"an unknown name stays", {reg_type::expand_sz, utf16("%QV_TEST_UNSET%\\Exp")}, "%QV_TEST_UNSET%\\Exp"},
      {"after an unknown name the scan goes on", {reg_type::expand_sz, utf16("%QV_TEST_UNSET%%QV_TEST_GAMES%")},
       "%QV_TEST_UNSET%C:\\Users\\สมชาย\\AppData\\Local\\Games"},
      {"a lone percent sign", {reg_type::expand_sz, utf16("100%")}, "100%"},
      {"blank once expanded", {reg_type::expand_sz, utf16("%QV_TEST_BLANK%") + nul2}, std::nullopt},
      {"a plain string is not expanded", {reg_type::sz, utf16("%QV_TEST_GAMES%\\Exp")}, "%QV_TEST_GAMES%\\Exp"},
      {"nor a multi-string", {reg_type::multi_sz, utf16("%QV_TEST_GAMES%") + nul2 + nul2}, "%QV_TEST_GAMES%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(registry_text(c.in), c.want);
  }
  // Both variables are cleared so that no later test sees them.
  test::set_env("QV_TEST_GAMES", std::nullopt);
  test::set_env("QV_TEST_BLANK", std::nullopt);
}

}  // namespace
}  // namespace qv
