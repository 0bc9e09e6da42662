/*
 * Registers the qvgame link handler for a path with spaces and non-ASCII text. It then reads back
 * the four values under the user's Classes key through the registry layer, and removes the key
 * afterwards.
 */
#include <windows.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/utf16.h"
#include "platform/registry.h"
#include "platform/url_scheme.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;

TEST(UrlSchemeTest, TheFourRegistryRunsPointLinksAtTheProgram) {
  const fs::path exe = L"C:\\Program Files\\QV Test ไทย\\qv-game.exe";
  register_url_scheme_handler(exe);
  // Values are read as UTF-16LE and turned into UTF-8 with trailing NULs dropped. A missing key or
  // value gives a marker text instead, so a failure shows which was absent.
  const auto text = [](const char* path, const char* name) -> std::string {
    const auto key = open_registry_key(Hive::current_user, std::string("Software\\Classes\\qvgame") + path);
    if (!key) return "(no key)";
    const auto value = key->read_value(name);
    if (!value) return "(no value)";
    std::string out = utf8_from_utf16le(value->data);
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
  };
  EXPECT_EQ(text("", ""), "URL:QV-GAME");
  EXPECT_EQ(text("", "URL Protocol"), "");
  EXPECT_EQ(text("\\DefaultIcon", ""), "\"C:\\Program Files\\QV Test ไทย\\qv-game.exe\",0");
  // The program path is quoted for its spaces, and %1 is quoted too, so a link arrives as one
  // argument.
  EXPECT_EQ(text("\\shell\\open\\command", ""), "\"C:\\Program Files\\QV Test ไทย\\qv-game.exe\" \"%1\"");
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\qvgame");
}

}  // namespace
}  // namespace qv::platform
