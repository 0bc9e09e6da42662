#include "support/test_env.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

namespace qv::test {

TestEnv::TestEnv() {
  // Taken once: a test's TMPDIR points into its own folder, gone after it.
  static const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::string pattern = (base / "qv-test-XXXXXX").string();
  root_ = mkdtemp(pattern.data());
  for (const char* dir : {"home", "data", "config", "cache", "tmp", "runtime"})
    std::filesystem::create_directories(root_ / dir);
  setenv("HOME", (root_ / "home").c_str(), 1);
  setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
  setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
}

TestEnv::~TestEnv() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace qv::test
