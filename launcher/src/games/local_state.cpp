/*
 * Builds a game's local record from its uninstall entry: version, location and uninstaller are
 * copied, an executable is chosen, and "installed" and "running" follow from that choice. to_json
 * turns the record into the page's object.
 */
#include "games/local_state.h"

#include "core/utf8.h"
#include "core/windows_path.h"
#include "games/process_table.h"
#include "games/uninstall_entry.h"
#include "platform/files.h"

namespace qv {
namespace {

ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? ordered_json(*text) : ordered_json(nullptr);
}

// Many installers give the entry their uninstaller's own icon: that program
// is not the game, and starting it would open the uninstall wizard.
bool is_the_uninstaller(const UninstallEntry& entry, const std::string& path) {
  return entry.uninstaller && same_windows_path(path, *entry.uninstaller);
}

std::optional<std::string> choose_executable(const UninstallEntry& entry, const std::optional<std::string>& exe) {
  // For example, an existing icon "C:\Games\X\x.exe" that is not the uninstaller wins over any
  // joined exe, while "x.ico" or "x.exe,0" does not end in ".exe" and falls through.
  if (entry.display_icon && lower_case(*entry.display_icon).ends_with(".exe") &&
      !is_the_uninstaller(entry, *entry.display_icon) && platform::is_file(*entry.display_icon))
    return entry.display_icon;
  // The join is tried only when there is an install location and a relative exe that stays inside
  // it.
  if (entry.install_location && exe && platform::stays_inside(*exe)) {
    std::string joined = platform::join_path(*entry.install_location, *exe);
    if (platform::is_file(joined)) return joined;
  }
  return std::nullopt;
}

}  // namespace

ordered_json to_json(const LocalGame& game) {
  ordered_json out = ordered_json::object();
  out["installed"] = game.installed;
  out["version"] = text_or_null(game.version);
  out["dir"] = text_or_null(game.dir);
  out["exe"] = text_or_null(game.exe);
  out["uninstaller"] = text_or_null(game.uninstaller);
  out["running"] = game.running;
  return out;
}

LocalGame local_game_info(std::string_view product_name, const std::optional<std::string>& exe) {
  LocalGame game;
  const auto entry = read_uninstall_entry(product_name);
  if (!entry) return game;
  game.version = entry->version;
  game.dir = entry->install_location;
  game.uninstaller = entry->uninstaller;
  game.exe = choose_executable(*entry, exe);
  game.installed = game.exe.has_value();
  // Maximum age 1 lets a poll of many games share one process list; without an executable there is
  // no lookup.
  game.running = game.installed && !find_game_pids(*game.exe, 1).empty();
  return game;
}

}  // namespace qv
