/*
 * Checks the Windows path rules: whether a path is absolute, whether a relative name stays inside
 * its folder, joining and taking the folder part, and whether two paths name the same file.
 */
#include "core/windows_path.h"

#include <gtest/gtest.h>

namespace qv {

// Absolute means a drive letter with a separator, or a path starting with two separators. A bare
// drive, a drive-relative name or a root-relative path depends on the current drive or folder, and
// a drive must be an ASCII letter.
TEST(WindowsPath, AbsoluteMeansOnePlaceWhateverTheCurrentDriveAndFolder) {
  const struct { std::string_view path; bool absolute; } cases[] = {
      {R"(C:\Games\demo.exe)", true}, {"c:/Games/demo.exe", true}, {R"(C:\)", true},
      {R"(\\server\share\x)", true},  {R"(\\?\C:\x)", true},       {"//server/share", true},
      {"C:", false},                  {"C:demo.exe", false},       {R"(\Games\demo.exe)", false},
      {"/Games", false},              {"demo.exe", false},         {"", false},
      {R"(1:\x)", false},             {R"(ä:\x)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_absolute_windows_path(c.path), c.absolute);
  }
}

// Accepted names may use either separator and may have dots inside a component. Refused are empty
// names, ".." components, any root or drive, a colon, and components of only dots and spaces, even
// in the last place.
TEST(WindowsPath, StaysInsideRefusesEveryWayOut) {
  const struct { std::string_view name; bool inside; } cases[] = {
      {"demo.exe", true},         {R"(bin\demo.exe)", true},  {"bin/demo.exe", true},
      {R"(.\demo.exe)", true},    {"..demo.exe", true},       {"a..b", true},
      {"", false},                {R"(..\demo.exe)", false},  {"../demo.exe", false},
      {R"(bin\..\..\x)", false},  {"bin/..", false},          {R"(\demo.exe)", false},
      {"/demo.exe", false},       {R"(\\server\x)", false},   {"C:demo.exe", false},
      {R"(C:\demo.exe)", false},  {"demo.exe:stream", false}, {R"(... \x)", false},
      {R"(.. \x)", false},        {R"(bin\...)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stays_inside_windows_folder(c.name), c.inside);
  }
}

// Joining adds a backslash unless the folder already ends with one, and an empty folder gives the
// name alone. The folder part keeps a root whole, as "C:\" or "\\server\share", and a name with no
// separator or only a drive gives the empty string.
TEST(WindowsPath, JoinAndFolderPart) {
  const struct { std::string_view folder, name, joined; } joins[] = {
      {R"(C:\Games\Demo)", "demo.exe", R"(C:\Games\Demo\demo.exe)"},
      {R"(C:\Games\Demo\)", "demo.exe", R"(C:\Games\Demo\demo.exe)"},
      {R"(C:\)", R"(bin\x.exe)", R"(C:\bin\x.exe)"},
      // Only a backslash counts as already there.
      {"C:/Games/", "demo.exe", R"(C:/Games/\demo.exe)"},
      {"", "demo.exe", "demo.exe"},
  };
  for (const auto& c : joins) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(join_windows_path(c.folder, c.name), c.joined);
  }
  const struct { std::string_view path, folder; } folders[] = {
      {R"(C:\Games\Demo\demo.exe)", R"(C:\Games\Demo)"}, {"C:/Games/demo.exe", "C:/Games"},
      {R"(C:\demo.exe)", R"(C:\)"},                      {R"(\demo.exe)", R"(\)"},
      {R"(\\server\share\x.exe)", R"(\\server\share)"},   {"demo.exe", ""},
      {"C:demo.exe", ""},
  };
  for (const auto& c : folders) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(windows_folder_of(c.path), c.folder);
  }
}

// Letter case (Unicode included), separator kind, doubled separators and "." components are
// ignored, but a trailing space, another drive or a different root kind is not. Each case runs in
// both orders, so the comparison must be symmetric.
TEST(WindowsPath, SamePathAsWindowsComparesThem) {
  const struct { std::string_view a, b; bool same; } cases[] = {
      {R"(C:\Games\X\uninstall.exe)", R"(C:\Games\X\uninstall.exe)", true},
      {R"(C:\Games\X\uninstall.exe)", R"(c:\games\x\UNINSTALL.EXE)", true},
      {R"(C:\Games\X\uninstall.exe)", "C:/Games/X/uninstall.exe", true},
      {R"(C:\Games\X\uninstall.exe)", R"(C:\Games\\X\.\uninstall.exe)", true},
      {R"(C:\เกม\ÄRGER\u.exe)", R"(c:\เกม\ärger\U.EXE)", true},
      {R"(\\server\share\u.exe)", "//SERVER/share/u.exe", true},
      {R"(C:\Games\X\uninstall.exe)", R"(C:\Games\X\game.exe)", false},
      {R"(C:\Games\X\uninstall.exe)", R"(C:\Games\X\uninstall.exe\more)", false},
      {R"(C:\Games\Ico\u.exe)", R"(C:\Games\Ico,2\u.exe)", false},
      {R"(C:\Games\X\u.exe)", R"(D:\Games\X\u.exe)", false},
      {R"(\Games\u.exe)", R"(Games\u.exe)", false},
      {R"(\\Games\u.exe)", R"(\Games\u.exe)", false},
      {R"(C:\Games\u.exe)", R"(C:\Games\u.exe )", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + std::string(c.b));
    EXPECT_EQ(same_windows_path(c.a, c.b), c.same);
    EXPECT_EQ(same_windows_path(c.b, c.a), c.same);
  }
}

}  // namespace qv
