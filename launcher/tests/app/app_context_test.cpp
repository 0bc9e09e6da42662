/*
 * Checks that build_app_context turns the embedded asset table and a Settings value into the
 * AppContext the shell starts from. That context carries the product identity, the main window's
 * size and look, the updater taken from the settings, the bundled icon and the permission grant
 * for the page. A third test pins down which strings is_dotted_version accepts. Each test builds
 * its own context, so they share no state.
 */
#include "app/app_context.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "build_settings.h"
#include "support/test_env.h"

namespace qv {

TEST(AppContext, CarriesTheWindowIdentityAndUpdaterOfThisBuild) {
  Settings settings = compiled_settings();
  // The endpoint and key are overwritten so the updater fields can be compared with values set
  // here. The endpoint is then expected as the single entry of the updater's list.
  settings.updater_endpoint = "https://files.test/files/QV-GAME/updater.json?v={{current_version}}";
  settings.updater_pubkey = "KEY";
  const AppContext ctx = build_app_context(EMBEDDED_ASSETS, settings);

  EXPECT_EQ(ctx.product_name, "QV-GAME");
  EXPECT_EQ(ctx.version, QV_BUILD_VERSION);
  EXPECT_EQ(ctx.identifier, "com.vardel.qvgame");
  EXPECT_EQ(ctx.package.name, "qv-game");
  EXPECT_EQ(ctx.package.authors, "Vardel QV Team");

  const WindowSettings& w = ctx.window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "QV-GAME");
  EXPECT_EQ(w.page, "index.html");
  // Width and height are compared as one pair, so a failure prints both numbers together.
  EXPECT_EQ((std::pair{w.width, w.height}), (std::pair{1280, 760}));
  EXPECT_EQ((std::pair{w.min_width, w.min_height}), (std::pair{860, 560}));
  EXPECT_TRUE(w.centred);
  EXPECT_FALSE(w.decorated);
  EXPECT_TRUE(w.resizable);
  EXPECT_EQ((std::tuple{w.background.red, w.background.green, w.background.blue, w.background.alpha}),
            (std::tuple{6, 6, 7, 255}));

  EXPECT_EQ(ctx.updater.endpoints, std::vector<std::string>{settings.updater_endpoint});
  EXPECT_EQ(ctx.updater.pubkey, "KEY");
  EXPECT_TRUE(ctx.icon_png.has_value());
  // The context keeps the address of the table it was given, so this compares pointers, not
  // contents.
  EXPECT_EQ(ctx.assets, &EMBEDDED_ASSETS);
}

TEST(AppContext, GrantsTheMainWindowWhatThePageUsesAndNoMore) {
  const AppContext ctx = build_app_context(EMBEDDED_ASSETS, compiled_settings());
  const PermissionGrant& g = ctx.permissions;
  EXPECT_EQ(g.window_label, "main");
  // The operations the shell's bridge offers the page, and only those.
  EXPECT_EQ(std::set<std::string>(g.allowed.begin(), g.allowed.end()),
            (std::set<std::string>{"window:minimize", "window:toggle-maximize", "window:close", "window:is-maximized",
                                   "window:is-minimized", "window:start-dragging", "window:internal-toggle-maximize",
                                   "event:listen", "event:unlisten", "opener:open-url", "process:exit",
                                   "process:restart"}));
  // Operations close to the allowed ones, and the empty name, must each be refused by allows(),
  // not merely be absent from the list.
  for (const char* op : {"window:set-title", "window:set-size", "window:set-decorations", "opener:open-path", ""}) {
    SCOPED_TRACE(op);
    EXPECT_FALSE(g.allows(op));
  }
  EXPECT_EQ(g.openable_schemes, (std::vector<std::string>{"http", "https", "mailto", "tel"}));
}

TEST(AppContext, VersionsAreDottedNumbers) {
  const struct {
    std::string_view text;
    bool dotted;
  } cases[] = {{"1.0.16", true}, {"2", true},     {"10.20.30.40", true}, {"", false},   {"1..0", false},
               {".1", false},    {"1.", false},   {"1.0.16-beta", false}, {"v1.0", false}, {"1.a", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_dotted_version(c.text), c.dotted);
  }
}

}  // namespace qv
