// A private folder per test under the system's temporary folder, the test
// game beside the test program, and a small helper. For the Windows
// platform tests only.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/executable.h"
#include "platform/folders.h"
#include "support/test_env.h"  // read_file, running_under_wine

namespace qv::test {

class Win32Folder {
 public:
  Win32Folder() {
    static int made = 0;
    const auto temp = platform::known_folder(platform::KnownFolder::temp).value();
    root_ = temp / (L"qv-win-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++made));
    std::filesystem::create_directories(root_);
  }
  ~Win32Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  Win32Folder(const Win32Folder&) = delete;
  Win32Folder& operator=(const Win32Folder&) = delete;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// The test game (win32/programs/win_game.cpp), beside this test program.
inline std::filesystem::path test_game() {
  return platform::running_executable().value().parent_path() / L"qv-test-win_game.exe";
}

inline std::string utf8_of(const std::filesystem::path& path) {
  const auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace qv::test
