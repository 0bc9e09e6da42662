#include "platform/files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_env.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;

// A FIFO, a device or a folder where a file of ours belongs answers at once:
// a plain open of a FIFO would wait for a writer for ever.
TEST(FilesTest, OwnFilesAreReadWithoutWaitingAndOnlyWhenRegular) {
  test::TestEnv env;
  const fs::path root = env.root();
  test::write_file(root / "file", "bytes");
  test::write_file(root / "large", std::string(11, 'x'));
  fs::create_directory(root / "folder");
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
  fs::create_symlink(root / "file", root / "link");
  const struct {
    fs::path path;
    OwnFileState state;
    std::string bytes;
  } cases[] = {
      {root / "file", OwnFileState::read, "bytes"},
      {root / "link", OwnFileState::read, "bytes"},
      {root / "missing", OwnFileState::absent, ""},
      {root / "file" / "below", OwnFileState::absent, ""},
      {root / "folder", OwnFileState::refused, ""},
      {root / "fifo", OwnFileState::refused, ""},
      {"/dev/zero", OwnFileState::refused, ""},
      {root / "large", OwnFileState::refused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const OwnFile got = read_own_file(c.path, 10);
    EXPECT_EQ(got.state, c.state);
    EXPECT_EQ(got.bytes, c.bytes);
  }
}

}  // namespace
}  // namespace qv::platform
