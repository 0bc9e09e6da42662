/*
 * Tests the private file helpers on Windows, with only_owner_may_enter reading back the access
 * list of each result. Replacing a file in one step leaves the new content, an owner-only list and
 * no temporary file. Private folders and private files admit only their owner. Names that are
 * empty, dot entries, or hold a separator, a drive prefix or a stream colon are refused with the
 * system's invalid-name text. Fresh private folders made with one prefix are distinct and lie
 * directly in the temporary folder.
 */
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "platform/update_installer.h"
#include "platform/private_files.h"
#include "platform/replace_file.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_fixture.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;

// Whether the access list of `path` lets anyone in but its owner, the
// current user. Wine answers with a list made from the Unix mode, which
// always names the system too: there the system's own entry is let pass.
bool only_owner_may_enter(const fs::path& path) {
  // Asked once, since the answer cannot change while the tests run.
  static const bool wine = test::running_under_wine();
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  // The local system's SID is needed only to let Wine's extra entry pass.
  PSID system = nullptr;
  ::AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  // The owner SID and the list point into sd, which is freed after the check; a failed read counts
  // as not private.
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
    return false;
  // A null list lets everyone in and an empty one lets no one in, so at least one entry is
  // required.
  bool only = dacl != nullptr && dacl->AceCount >= 1;
  for (WORD i = 0; only && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    // Any entry that is not an allow entry, a deny entry included, ends the check with false.
    only = ::GetAce(dacl, i, &ace) && static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE;
    if (!only) break;
    PSID who = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
    only = ::EqualSid(who, owner) || (wine && ::EqualSid(who, system));
  }
  ::FreeSid(system);
  ::LocalFree(sd);
  return only;
}

TEST(PrivateFilesTest, ReplaceInOneStepAndPrivateFolders) {
  test::Win32Folder folder;
  const fs::path session = folder.root() / L"session.dat";
  // Replacing twice covers both creating the file and overwriting an existing one.
  ASSERT_TRUE(replace_file_atomically(session, "one"));
  ASSERT_TRUE(replace_file_atomically(session, "two"));
  EXPECT_EQ(test::read_file(session), "two");
  EXPECT_TRUE(only_owner_may_enter(session));
  // Exactly one entry in the folder means the replace step's temporary file is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.root()), fs::directory_iterator()), 1) << "no temporary left";
  // A missing parent folder is not made, so the replace fails.
  EXPECT_FALSE(replace_file_atomically(folder.root() / L"missing" / L"x", "x"));

  // Temp does not exist yet, so the call must make it on the way to QV-GAME.
  make_private_folder(folder.root() / L"Temp", "QV-GAME");
  const fs::path installers = folder.root() / L"Temp" / L"QV-GAME";
  EXPECT_TRUE(only_owner_may_enter(installers));
  ASSERT_TRUE(write_private_file(installers, "setup.exe", "MZ old"));
  // A second write must replace the existing file rather than fail.
  ASSERT_TRUE(write_private_file(installers, "setup.exe", "MZ new"));
  EXPECT_EQ(test::read_file(installers / L"setup.exe"), "MZ new");
  EXPECT_TRUE(only_owner_may_enter(installers / L"setup.exe"));
  for (const char* name : {"", ".", "..", "a\\b", "a/b", "C:x", "a:stream"}) {
    SCOPED_TRACE(name);
    const auto written = write_private_file(installers, name, "MZ");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.failure().message, win32::system_error_text(ERROR_INVALID_NAME));
  }

  // Two calls with the same prefix must still give different folders.
  const auto fresh = make_fresh_private_folder("qv-game-update-");
  const auto other = make_fresh_private_folder("qv-game-update-");
  ASSERT_TRUE(fresh);
  ASSERT_TRUE(other);
  EXPECT_NE(*fresh, *other);
  EXPECT_EQ(fresh->parent_path(), known_folder(KnownFolder::temp));
  EXPECT_TRUE(only_owner_may_enter(*fresh));
  // Cleanup errors are ignored so they cannot fail the test.
  std::error_code ignored;
  fs::remove_all(*fresh, ignored);
  fs::remove_all(*other, ignored);
}

}  // namespace
}  // namespace qv::platform
