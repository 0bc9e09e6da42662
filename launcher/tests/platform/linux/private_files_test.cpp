/*
 * Checks that make_private_folder and write_private_file keep a folder and its files to the owner
 * alone (0700). They refuse or repair whatever is found in the way: a link planted as the folder
 * is not written through, and a link planted as the file is replaced while its target is left
 * alone. A folder others can enter is closed to 0700 before writing, and a folder owned by another
 * user is refused. write_private_file answers a result whose failure message the tests compare
 * with errno text.
 */
#include "platform/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_env.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Uses lstat so a link reports its own mode, not its target's; the call's result is ignored, so a
// missing path yields 0 from the zeroed stat.
unsigned mode_of(const fs::path& p) {
  struct stat info {};
  lstat(p.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(PrivateFilesTest, FolderAndFileAreTheOwnersOnly) {
  test::TestEnv env;
  const fs::path tmp = env.root() / "tmp" / "deeper";
  // The folder is made below tmp/deeper, a path no earlier step creates.
  platform::make_private_folder(tmp, "QV-GAME");
  const fs::path folder = tmp / "QV-GAME";
  EXPECT_EQ(mode_of(folder), 0700u);
  ASSERT_TRUE(platform::write_private_file(folder, "g-1-setup.exe", "#!/bin/sh\n"));
  EXPECT_EQ(test::read_file(folder / "g-1-setup.exe"), "#!/bin/sh\n");
  // The file is 0700 too, owner-executable, since the content written is a script.
  EXPECT_EQ(mode_of(folder / "g-1-setup.exe"), 0700u);
  // Written again: replaced whole.
  ASSERT_TRUE(platform::write_private_file(folder, "g-1-setup.exe", "x"));
  EXPECT_EQ(test::read_file(folder / "g-1-setup.exe"), "x");
}

TEST(PrivateFilesTest, LinksAndOpenFoldersAreNotTrusted) {
  test::TestEnv env;
  const fs::path tmp = env.root() / "tmp";
  const fs::path elsewhere = env.root() / "elsewhere";
  fs::create_directories(elsewhere);
  test::write_file(elsewhere / "victim", "keep");

  // A link planted where the folder goes: never followed.
  fs::create_directory_symlink(elsewhere, tmp / "QV-GAME");
  platform::make_private_folder(tmp, "QV-GAME");
  auto written = platform::write_private_file(tmp / "QV-GAME", "g-1-setup.exe", "x");
  ASSERT_FALSE(written);
  // The planted folder link is refused with the text of ENOTDIR, and nothing lands in the link's
  // target.
  EXPECT_EQ(written.failure().message, "Not a directory");
  EXPECT_FALSE(fs::exists(elsewhere / "g-1-setup.exe"));
  fs::remove(tmp / "QV-GAME");

  // A link planted under the file's name is replaced, its target untouched.
  platform::make_private_folder(tmp, "QV-GAME");
  fs::create_symlink(elsewhere / "victim", tmp / "QV-GAME" / "g-1-setup.exe");
  ASSERT_TRUE(platform::write_private_file(tmp / "QV-GAME", "g-1-setup.exe", "new"));
  EXPECT_EQ(test::read_file(elsewhere / "victim"), "keep");
  EXPECT_FALSE(fs::is_symlink(tmp / "QV-GAME" / "g-1-setup.exe"));

  // A folder of ours that others may enter is closed first.
  chmod((tmp / "QV-GAME").c_str(), 0777);
  ASSERT_TRUE(platform::write_private_file(tmp / "QV-GAME", "g-2-setup.exe", "x"));
  // The write succeeded and also left the folder back at 0700.
  EXPECT_EQ(mode_of(tmp / "QV-GAME"), 0700u);

  // An empty name, a parent reference and a name holding a separator are each refused.
  for (const char* name : {"", "..", "a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(platform::write_private_file(tmp / "QV-GAME", name, "x"));
  }

  // chown to uid 4242 needs root; other users skip this part.
  if (geteuid() == 0) {  // only root can hand the folder to a stranger
    ASSERT_EQ(chown((tmp / "QV-GAME").c_str(), 4242, 4242), 0);
    auto foreign = platform::write_private_file(tmp / "QV-GAME", "g-3-setup.exe", "x");
    ASSERT_FALSE(foreign);
    // A folder that another user owns is refused with the text of EPERM.
    EXPECT_EQ(foreign.failure().message, "Operation not permitted");
  }
}

}  // namespace
}  // namespace qv
