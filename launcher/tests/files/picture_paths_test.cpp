#include "files/picture_paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {

TEST(PathInside, ComponentByComponentUnderTheRootWithoutDotDot) {
  const std::string base = "/home/u/Downloads/QV-GAME";
  const struct {
    std::string path;
    std::optional<std::string> want;
  } cases[] = {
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
      {"/home/u/Downloads/QV-GAME/g/../g", std::nullopt},  // inside after resolving, still refused
      {"/home/u/Downloads/QV-GAME/../../../etc", std::nullopt},
      {"/home/u/Downloads/QV-GAME/a..b.png", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_inside(c.path, base), c.want);
  }
}

}  // namespace qv
