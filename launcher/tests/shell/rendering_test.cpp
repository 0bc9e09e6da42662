#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "shell/gtk/rendering.h"
#include "support/test_env.h"

namespace qv::shell {

// Only a render node means a GPU to draw with: a display-only card node, or
// no DRM folder at all (a virtual display), does not.
TEST(RenderNode, OnlyARenderNodeCounts) {
  const struct {
    const char* name;
    std::vector<const char*> entries;
    bool want;
  } cases[] = {
      {"card and render node", {"card0", "renderD128"}, true},
      {"render node alone", {"renderD129"}, true},
      {"display card only", {"card0"}, false},
      {"by-path links only", {"by-path"}, false},
      {"empty folder", {}, false},
  };
  test::TestEnv env;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dri = env.root() / c.name;
    std::filesystem::create_directories(dri);
    for (const char* entry : c.entries) test::write_file(dri / entry, "");
    EXPECT_EQ(has_render_node(dri), c.want);
  }
  EXPECT_FALSE(has_render_node(env.root() / "no such folder"));
}

}  // namespace qv::shell
