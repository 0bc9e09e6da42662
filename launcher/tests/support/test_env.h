// A private folder per test, with the user's folders pointed into it: HOME,
// XDG_* and TMPDIR, and on Windows also USERPROFILE, APPDATA, LOCALAPPDATA,
// TEMP, TMP and the known folders (support/user_folders.h). Environment
// variables set the same way on either system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

class TestEnv {
 public:
  TestEnv();
  ~TestEnv();
  TestEnv(const TestEnv&) = delete;
  TestEnv& operator=(const TestEnv&) = delete;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// Sets (or, with nothing, removes) a variable of this process's environment,
// as both the C library and the system's own calls read it. UTF-8.
void set_env(const std::string& name, const std::optional<std::string>& value);
std::optional<std::string> get_env(const std::string& name);

// True when the test program runs under Wine rather than on Windows, for
// the few checks where Wine behaves otherwise; false on Linux.
bool running_under_wine();

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::filesystem::path& path);
// Its lines, without their line ends (none when it cannot be read).
std::vector<std::string> read_lines(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

}  // namespace qv::test
