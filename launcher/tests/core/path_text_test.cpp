/*
 * Checks that path_from_utf8 and utf8_from_path carry UTF-8 names, Thai and emoji included,
 * through real files and back, and which native units each platform gets.
 */
#include "core/path_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/test_env.h"

namespace qv {
namespace {

TEST(PathText, ThaiAndOtherNamesReachTheDiskAndComeBackUnchanged) {
  const test::TestEnv env;
  const std::string names[] = {"Café", "naïve", "เกมทดสอบ ๑.๒", "ภาพ-หน้าจอ (2).png", "😀 smile"};
  const std::filesystem::path folder = env.root() / path_from_utf8("ผู้เล่น");
  std::error_code error;
  ASSERT_TRUE(std::filesystem::create_directory(folder, error)) << error.message();
  // Each file holds its own name, so a name garbled on the way to disk shows in the contents check
  // as well as in the listing.
  for (const auto& name : names) test::write_file(folder / path_from_utf8(name), name);
  std::vector<std::string> seen;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = utf8_from_path(entry.path().filename());
    seen.push_back(name);
    EXPECT_EQ(test::read_file(entry.path()), name);
  }
  // Directory listing order is not defined, so both lists are sorted before comparing.
  std::sort(seen.begin(), seen.end());
  std::vector<std::string> want(std::begin(names), std::end(names));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(seen, want);
  EXPECT_EQ(utf8_from_path(folder.filename()), "ผู้เล่น");
}

TEST(PathText, TheSystemsUnitsOfEachName) {
#if defined(_WIN32)
  // UTF-16: one unit per Thai letter, a surrogate pair above U+FFFF.
  EXPECT_EQ(path_from_utf8("Café").native(), std::wstring(L"Caf\u00e9"));
  EXPECT_EQ(path_from_utf8("ก๑").native(), std::wstring(L"\u0e01\u0e51"));
  EXPECT_EQ(path_from_utf8("\xF0\x9F\x98\x80").native().size(), 2u);
  // Never a byte read as a character, never an exception.
  EXPECT_EQ(path_from_utf8("a\xff" "b").native(), std::wstring(L"a\ufffdb"));
  const std::filesystem::path lone(std::wstring{L'a', static_cast<wchar_t>(0xD800)});
  EXPECT_EQ(utf8_from_path(lone), "a\xEF\xBF\xBD");
#else
  // Bytes, as the system takes them: even those that are not UTF-8.
  EXPECT_EQ(path_from_utf8("Café").native(), "Café");
  // Elsewhere native names are bytes, passed through unchanged both ways, even when they are not
  // UTF-8.
  EXPECT_EQ(path_from_utf8("a\xff" "b").native(), "a\xff" "b");
  EXPECT_EQ(utf8_from_path(std::filesystem::path("a\xff")), "a\xff");
#endif
}

}  // namespace
}  // namespace qv
