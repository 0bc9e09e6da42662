#include "app/setup.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/executable.h"
#include "platform/url_scheme.h"
#include "support/test_env.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A stand-in `xdg-mime` first on the search path: it records its arguments,
// talks on both outputs and fails, all of which the registration ignores.
class UrlSchemeTest : public ::testing::Test {
 protected:
  UrlSchemeTest() {
    const fs::path bin = env_.root() / "bin";
    test::write_file(bin / "xdg-mime",
                     "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + (env_.root() / "xdg-mime.args").string() +
                         "\"\necho noise\necho noise >&2\nexit 3\n");
    chmod((bin / "xdg-mime").c_str(), 0755);
    saved_path_ = getenv("PATH");
    setenv("PATH", (bin.string() + ":" + saved_path_).c_str(), 1);
  }
  ~UrlSchemeTest() override { setenv("PATH", saved_path_.c_str(), 1); }

  fs::path entry() const { return env_.root() / "data" / "applications" / "qvgame.desktop"; }
  std::string recorded_args() const { return test::read_file(env_.root() / "xdg-mime.args"); }

  test::TestEnv env_;
  std::string saved_path_;
};

TEST_F(UrlSchemeTest, RegistersTheRunningExecutableAsTheLinkHandler) {
  const auto exe = platform::running_executable();
  ASSERT_TRUE(exe);
  test::write_file(entry(), "[Desktop Entry]\nExec=/old/place %u\n");  // an earlier start's entry
  register_url_scheme();
  const std::string text = test::read_file(entry());
  EXPECT_NE(text.find("\nExec=" + exe->string() + " %u\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("/old/place"), std::string::npos);
  EXPECT_EQ(recorded_args(), "default\nqvgame.desktop\nx-scheme-handler/qvgame\n");
  // Nothing but the entry is left in the folder (no half-written copies).
  EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(UrlSchemeTest, APathThatCannotBeWrittenSafelyIsNotRegistered) {
  platform::register_url_scheme_handler("/opt/a\nExec=/bin/sh -c evil/qv-game");
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_EQ(recorded_args(), "");
}

}  // namespace
}  // namespace qv
