/*
 * Checks that known folders resolve to absolute paths without a trailing backslash, and that the
 * Start menu sits below roaming app data. It also checks that environment folders follow their
 * variables: a trailing backslash is dropped, and an unpaired surrogate or an unset variable gives
 * no folder.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "platform/win32/win32_fixture.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using test::utf8_of;

TEST(FoldersTest, KnownAndEnvironmentFolders) {
  for (const auto f : {KnownFolder::downloads, KnownFolder::desktop, KnownFolder::start_menu,
                       KnownFolder::roaming_app_data, KnownFolder::temp}) {
    const auto path = known_folder(f);
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->is_absolute()) << utf8_of(*path);
    // The last UTF-16 unit must not be a backslash, so that the path compares equal to one built
    // by joining, as the next check does.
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
    // Each variable must already be set, so its value can be put back at the end of the loop.
    const DWORD n = ::GetEnvironmentVariableW(v.name, saved, 1024);
    ASSERT_GT(n, 0u);
    // Set with a trailing backslash and a non-ASCII folder name, the value must come back whole
    // but without the backslash.
    ASSERT_TRUE(::SetEnvironmentVariableW(v.name, L"D:\\Shared\\ไทย\\"));
    EXPECT_EQ(environment_folder(v.folder), fs::path(L"D:\\Shared\\ไทย"));
    // An unpaired surrogate is not text: the folder is skipped.
    ASSERT_TRUE(::SetEnvironmentVariableW(v.name, L"D:\\\xD800"));
    EXPECT_FALSE(environment_folder(v.folder));
    // A null value removes the variable.
    ASSERT_TRUE(::SetEnvironmentVariableW(v.name, nullptr));
    EXPECT_FALSE(environment_folder(v.folder));
    ::SetEnvironmentVariableW(v.name, saved);
  }
  // Temp is read from the untouched environment, so only its presence is checked.
  EXPECT_TRUE(environment_folder(EnvironmentFolder::temp));
}

}  // namespace
}  // namespace qv::platform
