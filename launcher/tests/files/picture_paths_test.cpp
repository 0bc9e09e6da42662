/*
 * Checks path_inside, which accepts a path only at or below a base folder and gives it back in the
 * base's own spelling, or nothing. The form of the base decides the rules: a Linux root, a Windows
 * drive or a Windows share. Paths are compared component by component, so a sibling whose name
 * merely starts with the base's last folder is refused.
 */
#include "files/picture_paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {

struct PathCase {
  std::string path;
  std::optional<std::string> want;
};

// Runs each case against one base, tracing both base and path so a failure names them.
void expect_cases(const std::string& base, std::initializer_list<PathCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(base + " <- " + c.path);
    EXPECT_EQ(path_inside(c.path, base), c.want);
  }
}

// Either separator, doubled separators and "." components are accepted and normalised to "/", and
// a trailing separator is dropped. Letter case must match. A ".." component is refused even when
// it would resolve back inside, and so is a name containing "..", as "a..b.png".
TEST(PathInside, ComponentByComponentUnderALinuxRootWithoutDotDot) {
  const std::string base = "/home/u/Downloads/QV-GAME";
  expect_cases(base, {
      {"/home/u/Downloads/QV-GAME", base},
      {"/home/u/Downloads/QV-GAME/", base},
      {"/home/u/Downloads/QV-GAME/Game A/photo.png", base + "/Game A/photo.png"},
      {"/home/u/Downloads/QV-GAME/not/there", base + "/not/there"},
      {"/home/u/Downloads\\QV-GAME\\Game\\photo.png", base + "/Game/photo.png"},
      {"//home//u/./Downloads/QV-GAME/./g", base + "/g"},
      {"/home/u/Downloads/QV-GAME-old", std::nullopt},
      {"/home/u/Downloads/QV-GAME-old/photo.png", std::nullopt},
      {"/home/u/Downloads/qv-game/g", std::nullopt},  // letter case counts
      {"/home/u/Downloads", std::nullopt},
      {"home/u/Downloads/QV-GAME/g", std::nullopt},  // relative
      {"QV-GAME", std::nullopt},
      {"", std::nullopt},
      {"C:\\home\\u\\Downloads\\QV-GAME", std::nullopt},
      {"/home/u/Downloads/QV-GAME/g/../g", std::nullopt},  // inside after resolving, still refused
      {"/home/u/Downloads/QV-GAME/../../../etc", std::nullopt},
      {"/home/u/Downloads/QV-GAME/a..b.png", std::nullopt},
      {"/home/u/Downloads/QV-GAME/CON", base + "/CON"},  // an ordinary name on Linux
  });
}

// Only the drive letter may differ in case, and the result takes the base's drive letter and
// backslashes. Drive-relative, root-relative, other-drive and "\\?\" paths are refused. So is any
// component Windows reads as a device, wherever it sits and with an extension, trailing blank or
// dot, while "CON_" or "a.nul" is ordinary.
TEST(PathInside, WindowsDrivePathsInEitherLetterCaseAndWithEitherSeparator) {
  const std::string base = "C:\\users\\สมชาย\\Downloads\\QV-GAME";
  expect_cases(base, {
      {base, base},
      {base + "\\", base},
      {base + "\\Game A\\shot one.png", base + "\\Game A\\shot one.png"},
      {"c:\\users\\สมชาย\\Downloads\\QV-GAME\\เกม\\รูป.png", base + "\\เกม\\รูป.png"},
      {"C:/users/สมชาย/Downloads/QV-GAME/Game A/shot one.png", base + "\\Game A\\shot one.png"},
      {"c:/users//สมชาย/./Downloads\\QV-GAME\\\\g\\", base + "\\g"},
      {base + "\\not\\there", base + "\\not\\there"},
      {"C:\\users\\สมชาย\\Downloads\\QV-GAME-old", std::nullopt},
      {"C:\\users\\สมชาย\\Downloads\\QV-GAME-old\\a.png", std::nullopt},
      {"C:\\users\\สมชาย\\downloads\\QV-GAME\\g", std::nullopt},  // a folder name in other letter case
      {"C:\\users\\สมชาย\\Downloads", std::nullopt},
      {"D:\\users\\สมชาย\\Downloads\\QV-GAME", std::nullopt},
      {"C:users\\สมชาย\\Downloads\\QV-GAME", std::nullopt},  // relative to drive C's current folder
      {"\\users\\สมชาย\\Downloads\\QV-GAME", std::nullopt},  // the current drive's root
      {"users\\สมชาย\\Downloads\\QV-GAME", std::nullopt},
      {"\\\\?\\C:\\users\\สมชาย\\Downloads\\QV-GAME", std::nullopt},
      {"\\\\server\\C:\\users\\สมชาย\\Downloads\\QV-GAME", std::nullopt},
      {"/users/สมชาย/Downloads/QV-GAME", std::nullopt},
      {base + "\\g\\..\\g", std::nullopt},
      {base + "\\a..b.png", std::nullopt},
      // Parts Windows reads as devices, at the end or on the way: \\.\CON is no place inside.
      {base + "\\CON", std::nullopt},
      {base + "\\sub\\nul.txt", std::nullopt},
      {base + "\\COM1 .png", std::nullopt},
      {base + "\\Game\\lpt1.", std::nullopt},
      {base + "/aux/shot.png", std::nullopt},
      {base + "\\CON_\\CONSOLE.png", base + "\\CON_\\CONSOLE.png"},
      {base + "\\a.nul", base + "\\a.nul"},
      {"C:", std::nullopt},
      {"", std::nullopt},
  });
}

// A share base also accepts forward slashes and refuses device names, drive paths and a path with
// a single leading separator.
TEST(PathInside, AShareBaseTakesPathsOnTheSameShareOnly) {
  const std::string base = "\\\\nas\\home\\Downloads\\QV-GAME";
  expect_cases(base, {
      {base + "\\g\\a.png", base + "\\g\\a.png"},
      {"//nas/home/Downloads/QV-GAME", base},
      {base + "\\g\\PRN.png", std::nullopt},
      {"C:\\nas\\home\\Downloads\\QV-GAME", std::nullopt},
      {"\\nas\\home\\Downloads\\QV-GAME", std::nullopt},
  });
}

}  // namespace qv
