#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/folders.h"
#include "platform/files.h"

#include "core/text.h"

namespace qv::platform {
namespace {

std::optional<std::filesystem::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  // An empty or relative value counts as unset, so no folder ever resolves against the working
  // directory.
  if (value == nullptr || *value != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> home() { return env_path("HOME"); }

// A folder variable of the Windows set: skipped, as there, when it is not
// valid text.
std::optional<std::filesystem::path> text_env_path(const char* name) {
  const char* value = std::getenv(name);
  // The UTF-8 test comes first; env_path then reads the variable again and also requires it to be
  // absolute.
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return env_path(name);
}

std::optional<std::filesystem::path> xdg_home(const char* variable, const char* fallback) {
  if (auto set = env_path(variable)) return set;
  if (auto h = home()) return *h / fallback;
  return std::nullopt;
}

// One entry of user-dirs.dirs: XDG_DOWNLOAD_DIR="$HOME/Downloads".
std::optional<std::filesystem::path> user_dir(const char* key, const char* fallback) {
  const auto h = home();
  if (!h) return std::nullopt;
  if (const auto config = xdg_home("XDG_CONFIG_HOME", ".config")) {
    // Read without blocking: the desktop folder is looked up on the main
    // thread, where a FIFO in the file's place would hold the window.
    constexpr std::size_t max_list_bytes = 1024 * 1024;
    // An absent or refused file leaves bytes empty, so the loop matches nothing and the fallback
    // under HOME is returned.
    const OwnFile list = read_own_file(*config / "user-dirs.dirs", max_list_bytes);
    std::istringstream in(list.bytes);
    const std::string prefix = std::string(key) + "=\"";
    for (std::string line; std::getline(in, line);) {
      // The size test skips a line that ends right after the opening quote. For example, with
      // XDG_DOWNLOAD_DIR="$HOME/Dl", value is "$HOME/Dl".
      if (!line.starts_with(prefix) || line.size() < prefix.size() + 1 || line.back() != '"') continue;
      std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
      // substr(6) drops the six characters of "$HOME/". A value in any other form is skipped, and
      // later lines are still tried.
      if (value.starts_with("$HOME/")) return *h / value.substr(6);
      if (value.starts_with("/")) return std::filesystem::path(value);
    }
  }
  return *h / fallback;
}

}  // namespace

std::optional<std::filesystem::path> known_folder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::downloads:
      return user_dir("XDG_DOWNLOAD_DIR", "Downloads");
    case KnownFolder::desktop:
      return user_dir("XDG_DESKTOP_DIR", "Desktop");
    case KnownFolder::start_menu:
      if (auto data = xdg_home("XDG_DATA_HOME", ".local/share")) return *data / "applications";
      return std::nullopt;
    case KnownFolder::roaming_app_data:
      return xdg_home("XDG_DATA_HOME", ".local/share");
    case KnownFolder::temp:
      if (auto tmp = env_path("TMPDIR")) return tmp;
      return std::filesystem::path("/tmp");
  }
  // Reached only for a value outside the enumerators.
  return std::nullopt;
}

std::optional<std::filesystem::path> environment_folder(EnvironmentFolder folder) {
  switch (folder) {
    case EnvironmentFolder::public_profile:
      return text_env_path("PUBLIC");
    case EnvironmentFolder::app_data:
      if (auto set = text_env_path("APPDATA")) return set;
      return known_folder(KnownFolder::roaming_app_data);
    case EnvironmentFolder::program_data:
      if (auto set = text_env_path("ProgramData")) return set;
      return std::filesystem::path("/usr/local/share");
    case EnvironmentFolder::temp:
      if (auto set = text_env_path("TEMP")) return set;
      return known_folder(KnownFolder::temp);
  }
  return std::nullopt;
}

// Relative on purpose: it is joined below the APPDATA or ProgramData folder.
std::filesystem::path start_menu_programs_below_app_data() { return "applications"; }

}  // namespace qv::platform
