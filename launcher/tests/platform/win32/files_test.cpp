/*
 * Checks the Windows file helpers. create_new_file answers Created, NameTaken or WriteFailed and
 * never replaces what is already there. is_file and remove_file see regular files only.
 * read_own_file reads a regular file up to a size limit and refuses folders and larger files.
 * Links are never followed where they could redirect a write. make_link checks that the system
 * really made a reparse point first, and the link test is skipped when it cannot.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/private_files.h"
#include "platform/replace_file.h"
#include "platform/win32/win32_fixture.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using test::utf8_of;

// A link at `link` to the existing `target`, when the system lets us make
// one that shows as a reparse point; else the reason it could not. (Wine 8
// makes a Unix link, which it reports as its target: no reparse point.)
std::optional<std::string> make_link(const fs::path& link, const fs::path& target, bool folder) {
  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE lets a system in developer mode make links
  // without elevation.
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags))
    return "CreateSymbolicLinkW failed with " + std::to_string(::GetLastError());
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  // A link counts only if its attributes show a reparse point; a link reported as its target would
  // leave the later checks testing a plain file.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return std::nullopt;
  return "the link made shows no reparse point";
}

TEST(FilesTest, CreateNewRefusesWhatIsThereAndTestsSeeFilesOnly) {
  test::Win32Folder folder;
  const fs::path file = folder.root() / L"ไทย.png";
  // The first create succeeds; a second one on the same name, or one on a folder, reports
  // NameTaken, and a missing parent gives WriteFailed.
  ASSERT_TRUE(std::holds_alternative<Created>(create_new_file(file, "first")));
  EXPECT_TRUE(std::holds_alternative<NameTaken>(create_new_file(file, "second")));
  EXPECT_EQ(test::read_file(file), "first");
  fs::create_directory(folder.root() / L"sub");
  EXPECT_TRUE(std::holds_alternative<NameTaken>(create_new_file(folder.root() / L"sub", "x")));
  EXPECT_TRUE(std::holds_alternative<WriteFailed>(create_new_file(folder.root() / L"missing" / L"x", "x")));

  EXPECT_TRUE(is_file(utf8_of(file)));
  EXPECT_FALSE(is_file(utf8_of(folder.root() / L"sub")));
  EXPECT_FALSE(is_file(utf8_of(folder.root() / L"none")));
  // An embedded NUL must not cut the name short and so match the real file.
  EXPECT_FALSE(is_file(utf8_of(file) + std::string("\0x", 2)));
  EXPECT_TRUE(remove_file(utf8_of(file)));
  // The second remove fails because the file is already gone.
  EXPECT_FALSE(remove_file(utf8_of(file)));
}

// A folder or a device where a file of ours belongs answers at once, read
// as nothing.
TEST(FilesTest, OwnFilesAreReadOnlyWhenRegular) {
  test::Win32Folder folder;
  const fs::path root = folder.root();
  test::write_file(root / L"ไทย", "bytes");
  // Eleven bytes is one more than the limit of 10 passed below, so this file is refused rather
  // than cut short.
  test::write_file(root / L"large", std::string(11, 'x'));
  fs::create_directory(root / L"folder");
  const struct {
    fs::path path;
    OwnFileState state;
    std::string bytes;
  } cases[] = {
      {root / L"ไทย", OwnFileState::read, "bytes"},
      {root / L"missing", OwnFileState::absent, ""},
      {root / L"missing" / L"below", OwnFileState::absent, ""},
      {root / L"folder", OwnFileState::refused, ""},
      {root / L"large", OwnFileState::refused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8_of(c.path));
    const OwnFile got = read_own_file(c.path, 10);
    EXPECT_EQ(got.state, c.state);
    EXPECT_EQ(got.bytes, c.bytes);
  }
}

TEST(FilesTest, LinksAreNeverFollowedWhereTheyCouldRedirectAWrite) {
  test::Win32Folder folder;
  const fs::path target = folder.root() / L"target.txt";
  ASSERT_TRUE(std::holds_alternative<Created>(create_new_file(target, "target")));
  // make_link answers nullopt on success, so a returned reason means no real reparse point exists
  // and the test is skipped.
  if (const auto why = make_link(folder.root() / L"link.txt", target, false))
    GTEST_SKIP() << "no reparse point can be made here (" << *why << ")";
  EXPECT_TRUE(std::holds_alternative<NameTaken>(create_new_file(folder.root() / L"link.txt", "x")));
  // The replace puts a new file in the link's place, while the target keeps its bytes "target".
  EXPECT_TRUE(replace_file_atomically(folder.root() / L"link.txt", "new"));
  EXPECT_EQ(test::read_file(target), "target");
  fs::create_directory(folder.root() / L"real");
  ASSERT_FALSE(make_link(folder.root() / L"linked", folder.root() / L"real", true));
  // Writing through a folder link is refused, and nothing lands in the real folder.
  EXPECT_FALSE(write_private_file(folder.root() / L"linked", "setup.exe", "MZ"));
  EXPECT_FALSE(fs::exists(folder.root() / L"real" / L"setup.exe"));
}

}  // namespace
}  // namespace qv::platform
