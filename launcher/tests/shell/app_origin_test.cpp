/*
 * Checks which addresses count as the app's own and that the bridge script comes out filled in, by
 * running table cases through is_app_url, app_url and bridge_script.
 */
#include <gtest/gtest.h>

#include "shell/gtk/bridge_script.h"
#include "shell/gtk/scheme.h"

namespace qv::shell {

TEST(AppOrigin, OnlyTheAppsOwnAddressesAreOurs) {
  const struct {
    std::string_view uri;
    bool ours;
  } cases[] = {
      {"qv://app/index.html", true},      {"qv://app/assets/qv-mark.png", true}, {"qv://app", true},
      {"qv://app?x=1", true},             {"qv://app#top", true},                {"qv://application/index.html", false},
      {"qv://app.evil/index.html", false}, {"qv://app:8/index.html", false},     {"https://app/index.html", false},
      {"qv:/app/index.html", false},      {"", false},                           {"data:text/html,qv://app/", false},
  };
  // By these cases only scheme qv with host exactly app and no port is ours, whether followed by
  // nothing, a path, a query or a fragment; a longer host, a port, another scheme or an address
  // that merely contains it is not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(is_app_url(c.uri), c.ours);
  }
  EXPECT_EQ(app_url("index.html"), "qv://app/index.html");
}

TEST(BridgeScript, CarriesItsTokenAndTheOpenersSchemes) {
  const std::string script = bridge_script("tok-123", {"http", "https", "mailto", "tel"});
  EXPECT_NE(script.find("const TOKEN = 'tok-123';"), std::string::npos);
  // Each scheme is written with its colon, as an array of quoted strings.
  EXPECT_NE(script.find(R"(const OPENABLE = ["http:","https:","mailto:","tel:"];)"), std::string::npos);
  // Every placeholder is filled.
  EXPECT_EQ(script.find('@'), std::string::npos);
}

}  // namespace qv::shell
