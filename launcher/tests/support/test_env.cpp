#include "support/test_env.h"

#include "support/user_folders.h"

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <cstdlib>

namespace qv::test {

namespace fs = std::filesystem;

TestEnv::TestEnv() {
  // Taken once: a test's temporary folder points into its own folder, gone after it.
  static const fs::path base = fs::temp_directory_path();
  std::random_device random;
  for (;;) {
    root_ = base / ("qv-test-" + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(root_, error)) break;
    if (error) std::abort();  // no temporary folder: no test can run
  }
  fs::permissions(root_, fs::perms::owner_all);  // as private as a folder from mkdtemp
  for (const char* dir : {"home", "data", "config", "cache", "tmp", "runtime"})
    fs::create_directories(root_ / dir);
  const auto at = [&](const char* dir) { return (root_ / dir).string(); };
  set_env("HOME", at("home"));
  set_env("XDG_DATA_HOME", at("data"));
  set_env("XDG_CONFIG_HOME", at("config"));
  set_env("XDG_CACHE_HOME", at("cache"));
  set_env("XDG_RUNTIME_DIR", at("runtime"));
  set_env("TMPDIR", at("tmp"));
#ifdef _WIN32
  // The Windows names of the same folders: the per-user known folders are
  // found below these.
  set_env("USERPROFILE", at("home"));
  set_env("APPDATA", at("data"));
  set_env("LOCALAPPDATA", at("cache"));
  set_env("TEMP", at("tmp"));
  set_env("TMP", at("tmp"));
#endif
  point_user_folders_into(root_);
}

TestEnv::~TestEnv() {
  restore_user_folders();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> read_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace qv::test
