/*
 * Checks that url_handler_desktop_entry builds a desktop entry for the qvgame scheme whose Exec
 * line names the exact program. Paths with spaces or shell characters are quoted, and '%' is
 * doubled so it is not read as a field code. The function answers nullopt for paths that are
 * relative, empty, or hold line breaks, quotes, '$', backquotes, backslashes or invalid UTF-8.
 */
#include "platform/linux/desktop_entry.h"

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

TEST(UrlSchemeTest, NamesTheProgramSoEveryReaderRunsIt) {
  const struct { std::string exe; std::optional<std::string> exec; } cases[] = {
      {"/opt/qv/qv-game", "Exec=/opt/qv/qv-game %u\n"},
      {"/home/u/My Games/qv-game", "Exec=\"/home/u/My Games/qv-game\" %u\n"},
      {"/opt/a&b;c/qv-game", "Exec=\"/opt/a&b;c/qv-game\" %u\n"},
      {"/opt/100%/qv-game", "Exec=/opt/100%%/qv-game %u\n"},
      {"/opt/\xE0\xB8\x81/qv-game", "Exec=/opt/\xE0\xB8\x81/qv-game %u\n"},
      {"/opt/a\nExec=/bin/evil", std::nullopt},
      {"/opt/a\rb", std::nullopt},
      {"/opt/\"q\"/qv-game", std::nullopt},
      {"/opt/$HOME/qv-game", std::nullopt},
      {"/opt/`id`/qv-game", std::nullopt},
      {"/opt/a\\b/qv-game", std::nullopt},
      {"/opt/\xFF/qv-game", std::nullopt},
      {"qv-game", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.exe));
    const auto entry = url_handler_desktop_entry(c.exe);
    ASSERT_EQ(entry.has_value(), c.exec.has_value());
    if (!entry) continue;
    // The leading newline makes sure Exec starts its own line, so no path can add a second key to
    // the entry.
    EXPECT_NE(entry->find("\n" + *c.exec), std::string::npos) << *entry;
    EXPECT_NE(entry->find("\nMimeType=x-scheme-handler/qvgame;\n"), std::string::npos);
    EXPECT_TRUE(entry->starts_with("[Desktop Entry]\n"));
  }
}

}  // namespace
}  // namespace qv::platform
