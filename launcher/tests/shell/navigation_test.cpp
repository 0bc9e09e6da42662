/*
 * Table checks of how the shell judges navigations. For a frame navigation, decide_navigation
 * weighs the address, how the navigation started and whether the user caused it, and answers load,
 * refuse or to_browser. decide_new_window does the same for a window opened with or without the
 * user. may_show_in_main_frame says whether the main frame may show an address, given the page the
 * shell loads and whether it was asked for.
 */
#include <gtest/gtest.h>

#include "shell/gtk/navigation.h"

namespace qv::shell {

TEST(Navigation, FramesLoadTheWebAndOnlyAClickedLinkReachesTheBrowser) {
  using K = NavigationKind;
  using V = Verdict;
  const struct {
    std::string_view uri;
    K kind;
    bool by_user;
    V want;
  } cases[] = {
      {"qv://app/index.html", K::other, false, V::load},
      {"https://www.youtube-nocookie.com/embed/abc?rel=0", K::other, false, V::load},
      {"http://example.test/", K::other, true, V::load},
      {"data:text/html,<p>x</p>", K::other, false, V::load},
      {"blob:https://www.youtube-nocookie.com/0b7e", K::other, false, V::load},
      // No answer of its own to check: the main frame's could not be told.
      {"about:blank", K::other, true, V::refuse},
      {"ABOUT:srcdoc", K::other, false, V::refuse},
      {"about:blank", K::link, true, V::refuse},
      {"file:///etc/passwd", K::other, true, V::refuse},
      {"javascript:alert(1)", K::other, true, V::refuse},
      {"mailto:team@example.test", K::other, true, V::refuse},
      {"https://example.test/link", K::link, true, V::to_browser},
      {"mailto:team@example.test", K::link, true, V::to_browser},
      {"https://example.test/clicked-by-script", K::link, false, V::refuse},
      {"https://example.test/form", K::form, true, V::refuse},
  };
  // The trace adds the kind and the user flag, so rows that share an address, such as the two
  // about:blank cases, are told apart when one fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.uri) + (c.kind == K::link ? " link" : c.kind == K::form ? " form" : "") +
                 (c.by_user ? " by the user" : ""));
    EXPECT_EQ(decide_navigation(c.uri, c.kind, c.by_user), c.want);
  }
  // A new window reaches the browser only for a web address the user asked for; the app's own
  // address is refused even then.
  EXPECT_EQ(decide_new_window("https://example.test/w", true), V::to_browser);
  EXPECT_EQ(decide_new_window("https://example.test/w", false), V::refuse);
  EXPECT_EQ(decide_new_window("qv://app/index.html", true), V::refuse);
}

TEST(Navigation, TheMainFrameShowsOnlyThePageTheShellLoads) {
  // Only this exact page, with an optional query or fragment and only when asked for, may show; a
  // longer name, another app file or an address that merely names it may not.
  const std::string_view page = "qv://app/index.html";
  const struct {
    std::string_view uri;
    bool asked;
    bool shows;
  } cases[] = {
      {"qv://app/index.html", true, true},    {"qv://app/index.html?x=1", true, true},
      {"qv://app/index.html#top", true, true}, {"qv://app/index.html", false, false},
      {"qv://app/index.htmlx", true, false},  {"qv://app/app.js", true, false},
      {"qv://app/", true, false},             {"about:blank", true, false},
      {"data:text/html,qv://app/index.html", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.uri) + (c.asked ? " asked" : ""));
    EXPECT_EQ(may_show_in_main_frame(c.uri, page, c.asked), c.shows);
  }
}

}  // namespace qv::shell
