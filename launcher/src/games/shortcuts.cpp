/*
 * Deletes a game's "<name>.lnk" from up to four shortcut folders and counts the deletions.
 * shortcut_folders resolves the folders on each call, and a folder whose base cannot be determined
 * drops out of the list. remove_shortcuts_of_games applies the per-name removal to a capped list
 * and adds up the counts.
 */
#include "games/shortcuts.h"

#include <filesystem>
#include <optional>

#include "core/path_text.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace qv {
namespace {

// Names after the 64th are ignored without notice.
constexpr std::size_t MOST_GAMES = 64;

std::vector<std::filesystem::path> shortcut_folders() {
  using platform::EnvironmentFolder;
  std::vector<std::filesystem::path> folders;
  if (auto desktop = platform::known_folder(platform::KnownFolder::desktop)) folders.push_back(*desktop);
  if (auto pub = platform::environment_folder(EnvironmentFolder::public_profile)) folders.push_back(*pub / "Desktop");
  for (const auto base : {EnvironmentFolder::app_data, EnvironmentFolder::program_data}) {
    if (auto folder = platform::environment_folder(base))
      folders.push_back(*folder / platform::start_menu_programs_below_app_data());
  }
  return folders;
}

bool is_refused_name(std::string_view name) {
  // Rejecting ".." and path separators keeps the joined path directly inside each shortcut folder.
  return is_blank(name) || name.find("..") != std::string_view::npos ||
         name.find_first_of("\\/:*?\"<>|") != std::string_view::npos;
}

}  // namespace

unsigned remove_game_shortcuts(std::string_view name) {
  const auto folders = shortcut_folders();
  // The folders are looked up before the name is checked, so a refused name still costs the
  // lookups, and the answer is still 0.
  if (is_refused_name(name)) return 0;
  const std::string file_name = std::string(name) + ".lnk";
  unsigned removed = 0;
  for (const auto& folder : folders) {
    const std::string path = platform::join_path(utf8_from_path(folder), file_name);
    // A shortcut that exists but cannot be removed is not counted and does not stop the other
    // folders.
    if (platform::is_file(path) && platform::remove_file(path)) ++removed;
  }
  return removed;
}

unsigned remove_shortcuts_of_games(const std::vector<std::string>& names) {
  unsigned total = 0;
  for (std::size_t i = 0; i < names.size() && i < MOST_GAMES; ++i) total += remove_game_shortcuts(names[i]);
  return total;
}

}  // namespace qv
