#include <windows.h>
#include <aclapi.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include "core/utf16.h"
#include "platform/data_protection.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/installer.h"
#include "platform/private_files.h"
#include "platform/registry.h"
#include "platform/replace_file.h"
#include "platform/url_scheme.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_fixture.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using test::utf8_of;

// Whether the access list of `path` lets anyone in but its owner, the
// current user. Wine answers with a list made from the Unix mode, which
// always names the system too: there the system's own entry is let pass.
bool only_owner_may_enter(const fs::path& path) {
  static const bool wine = test::running_under_wine();
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID system = nullptr;
  ::AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
    return false;
  bool only = dacl != nullptr && dacl->AceCount >= 1;
  for (WORD i = 0; only && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    only = ::GetAce(dacl, i, &ace) && static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE;
    if (!only) break;
    PSID who = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
    only = ::EqualSid(who, owner) || (wine && ::EqualSid(who, system));
  }
  ::FreeSid(system);
  ::LocalFree(sd);
  return only;
}

// A link at `link` to the existing `target`, when the system lets us make
// one that shows as a reparse point; else the reason it could not. (Wine 8
// makes a Unix link, which it reports as its target: no reparse point.)
std::optional<std::string> make_link(const fs::path& link, const fs::path& target, bool folder) {
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags))
    return "CreateSymbolicLinkW failed with " + std::to_string(::GetLastError());
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return std::nullopt;
  return "the link made shows no reparse point";
}

TEST(Win32Files, CreateNewRefusesWhatIsThereAndTestsSeeFilesOnly) {
  test::Win32Folder folder;
  const fs::path file = folder.root() / L"ไทย.png";
  ASSERT_TRUE(std::holds_alternative<Created>(create_new_file(file, "first")));
  EXPECT_TRUE(std::holds_alternative<NameTaken>(create_new_file(file, "second")));
  EXPECT_EQ(test::read_file(file), "first");
  fs::create_directory(folder.root() / L"sub");
  EXPECT_TRUE(std::holds_alternative<NameTaken>(create_new_file(folder.root() / L"sub", "x")));
  EXPECT_TRUE(std::holds_alternative<WriteFailed>(create_new_file(folder.root() / L"missing" / L"x", "x")));

  EXPECT_TRUE(is_file(utf8_of(file)));
  EXPECT_FALSE(is_file(utf8_of(folder.root() / L"sub")));
  EXPECT_FALSE(is_file(utf8_of(folder.root() / L"none")));
  EXPECT_FALSE(is_file(utf8_of(file) + std::string("\0x", 2)));
  EXPECT_TRUE(remove_file(utf8_of(file)));
  EXPECT_FALSE(remove_file(utf8_of(file)));
}

TEST(Win32Files, LinksAreNeverFollowedWhereTheyCouldRedirectAWrite) {
  test::Win32Folder folder;
  const fs::path target = folder.root() / L"target.txt";
  ASSERT_TRUE(std::holds_alternative<Created>(create_new_file(target, "target")));
  if (const auto why = make_link(folder.root() / L"link.txt", target, false))
    GTEST_SKIP() << "no reparse point can be made here (" << *why << ")";
  EXPECT_TRUE(std::holds_alternative<NameTaken>(create_new_file(folder.root() / L"link.txt", "x")));
  EXPECT_TRUE(replace_file_atomically(folder.root() / L"link.txt", "new"));
  EXPECT_EQ(test::read_file(target), "target");
  fs::create_directory(folder.root() / L"real");
  ASSERT_FALSE(make_link(folder.root() / L"linked", folder.root() / L"real", true));
  EXPECT_FALSE(write_private_file(folder.root() / L"linked", "setup.exe", "MZ"));
  EXPECT_FALSE(fs::exists(folder.root() / L"real" / L"setup.exe"));
}

TEST(Win32Files, ReplaceInOneStepAndPrivateFolders) {
  test::Win32Folder folder;
  const fs::path session = folder.root() / L"session.dat";
  ASSERT_TRUE(replace_file_atomically(session, "one"));
  ASSERT_TRUE(replace_file_atomically(session, "two"));
  EXPECT_EQ(test::read_file(session), "two");
  EXPECT_TRUE(only_owner_may_enter(session));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.root()), fs::directory_iterator()), 1) << "no temporary left";
  EXPECT_FALSE(replace_file_atomically(folder.root() / L"missing" / L"x", "x"));

  make_private_folder(folder.root() / L"Temp", "QV-GAME");
  const fs::path installers = folder.root() / L"Temp" / L"QV-GAME";
  EXPECT_TRUE(only_owner_may_enter(installers));
  ASSERT_TRUE(write_private_file(installers, "setup.exe", "MZ old"));
  ASSERT_TRUE(write_private_file(installers, "setup.exe", "MZ new"));
  EXPECT_EQ(test::read_file(installers / L"setup.exe"), "MZ new");
  EXPECT_TRUE(only_owner_may_enter(installers / L"setup.exe"));
  for (const char* name : {"", ".", "..", "a\\b", "a/b", "C:x", "a:stream"}) {
    SCOPED_TRACE(name);
    const auto written = write_private_file(installers, name, "MZ");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.failure().message, win32::system_error_text(ERROR_INVALID_NAME));
  }

  const auto fresh = make_fresh_private_folder("qv-game-update-");
  const auto other = make_fresh_private_folder("qv-game-update-");
  ASSERT_TRUE(fresh);
  ASSERT_TRUE(other);
  EXPECT_NE(*fresh, *other);
  EXPECT_EQ(fresh->parent_path(), known_folder(KnownFolder::temp));
  EXPECT_TRUE(only_owner_may_enter(*fresh));
  std::error_code ignored;
  fs::remove_all(*fresh, ignored);
  fs::remove_all(*other, ignored);
}

TEST(Win32Folders, KnownAndEnvironmentFolders) {
  for (const auto f : {KnownFolder::downloads, KnownFolder::desktop, KnownFolder::start_menu,
                       KnownFolder::roaming_app_data, KnownFolder::temp}) {
    const auto path = known_folder(f);
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->is_absolute()) << utf8_of(*path);
    EXPECT_NE(path->native().back(), L'\\') << utf8_of(*path);
  }
  EXPECT_EQ(known_folder(KnownFolder::start_menu),
            *known_folder(KnownFolder::roaming_app_data) / start_menu_programs_below_app_data());

  const struct { const wchar_t* name; EnvironmentFolder folder; } variables[] = {
      {L"PUBLIC", EnvironmentFolder::public_profile},
      {L"APPDATA", EnvironmentFolder::app_data},
      {L"ProgramData", EnvironmentFolder::program_data},
  };
  for (const auto& v : variables) {
    SCOPED_TRACE(utf8_of(v.name));
    wchar_t saved[1024];
    const DWORD n = ::GetEnvironmentVariableW(v.name, saved, 1024);
    ASSERT_GT(n, 0u);
    ASSERT_TRUE(::SetEnvironmentVariableW(v.name, L"D:\\Shared\\ไทย\\"));
    EXPECT_EQ(environment_folder(v.folder), fs::path(L"D:\\Shared\\ไทย"));
    // An unpaired surrogate is not text: the folder is skipped.
    ASSERT_TRUE(::SetEnvironmentVariableW(v.name, L"D:\\\xD800"));
    EXPECT_FALSE(environment_folder(v.folder));
    ASSERT_TRUE(::SetEnvironmentVariableW(v.name, nullptr));
    EXPECT_FALSE(environment_folder(v.folder));
    ::SetEnvironmentVariableW(v.name, saved);
  }
  EXPECT_TRUE(environment_folder(EnvironmentFolder::temp));
}

TEST(Win32DataProtection, SealsForThisUserAndRefusesChangedBytes) {
  const std::string plain = "{\"session\":\"ไทย\"}" + std::string(600, 'x');
  const auto sealed = protect_for_user(plain);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->find("session"), std::string::npos);
  EXPECT_EQ(unprotect_for_user(*sealed), plain);
  EXPECT_EQ(unprotect_for_user(protect_for_user("").value()), "");
  // The payload lies at the end of the system's blob (Wine lets some header
  // bytes change unnoticed, Windows none): a changed byte there, a cut, or
  // bytes never sealed are refused.
  for (const std::size_t from_end : {std::size_t{1}, std::size_t{40}, std::size_t{300}}) {
    SCOPED_TRACE(from_end);
    std::string changed = *sealed;
    changed[changed.size() - from_end] ^= 0x01;
    EXPECT_FALSE(unprotect_for_user(changed));
  }
  EXPECT_FALSE(unprotect_for_user(sealed->substr(0, sealed->size() - 1)));
  EXPECT_FALSE(unprotect_for_user("QVDP1 not sealed at all"));
  EXPECT_FALSE(unprotect_for_user(""));
}

TEST(Win32UrlScheme, TheFourRegistryRunsPointLinksAtTheProgram) {
  const fs::path exe = L"C:\\Program Files\\QV Test ไทย\\qv-game.exe";
  register_url_scheme_handler(exe);
  const auto text = [](const char* path, const char* name) -> std::string {
    const auto key = open_registry_key(Hive::current_user, std::string("Software\\Classes\\qvgame") + path);
    if (!key) return "(no key)";
    const auto value = key->read_value(name);
    if (!value) return "(no value)";
    std::string out = utf8_from_utf16le(value->data);
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
  };
  EXPECT_EQ(text("", ""), "URL:QV-GAME");
  EXPECT_EQ(text("", "URL Protocol"), "");
  EXPECT_EQ(text("\\DefaultIcon", ""), "\"C:\\Program Files\\QV Test ไทย\\qv-game.exe\",0");
  EXPECT_EQ(text("\\shell\\open\\command", ""), "\"C:\\Program Files\\QV Test ไทย\\qv-game.exe\" \"%1\"");
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\qvgame");
}

}  // namespace
}  // namespace qv::platform
