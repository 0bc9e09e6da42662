/*
 * Keeps one process-wide record, under one mutex, of the game ids being installed and of the
 * installer file names they reserved. admit_install claims an id and hands out an InstallGuard,
 * reserve_file_name claims a name, and the guard's destructor gives both back unless the guard was
 * moved from.
 */
#include "games/installs_in_progress.h"

#include <mutex>
#include <set>

namespace qv {
namespace {

struct InstallsInProgress {
  std::mutex mutex;
  std::set<std::string, std::less<>> game_ids;
  std::set<std::string, std::less<>> file_names;
};

// Never destroyed: a worker may still end an install while the process exits.
InstallsInProgress& INSTALLS_IN_PROGRESS() {
  static auto* value = new InstallsInProgress;
  return *value;
}

}  // namespace

std::optional<InstallGuard> admit_install(std::string game_id) {
  auto& set = INSTALLS_IN_PROGRESS();
  std::lock_guard lock(set.mutex);
  // insert's second is false when the id is already present, so the test and the claim are one
  // step under the lock.
  if (!set.game_ids.insert(game_id).second) return std::nullopt;
  return InstallGuard(std::move(game_id));
}

bool is_installing(std::string_view game_id) {
  auto& set = INSTALLS_IN_PROGRESS();
  std::lock_guard lock(set.mutex);
  return set.game_ids.contains(game_id);
}

InstallGuard::InstallGuard(InstallGuard&& other) noexcept
    : game_id_(std::move(other.game_id_)), file_name_(std::move(other.file_name_)) {
  other.owned_ = false;
}

InstallGuard::~InstallGuard() {
  if (!owned_) return;
  auto& set = INSTALLS_IN_PROGRESS();
  std::lock_guard lock(set.mutex);
  set.game_ids.erase(game_id_);
  if (file_name_) set.file_names.erase(*file_name_);
}

std::string InstallGuard::reserve_file_name(const std::string& wanted) {
  auto& set = INSTALLS_IN_PROGRESS();
  std::lock_guard lock(set.mutex);
  // The guard's earlier name is dropped first, so a second call swaps the reservation rather than
  // holding two.
  if (file_name_) set.file_names.erase(*file_name_);
  const std::size_t dot = wanted.rfind('.');
  const std::string stem = wanted.substr(0, dot), extension = dot == std::string::npos ? "" : wanted.substr(dot);
  std::string name = wanted;
  // For example, if "g-1-setup.exe" is taken, this tries "g-1-setup-2.exe" and then "-3"; a name
  // without a dot gets the number at its end.
  for (int n = 2; !set.file_names.insert(name).second; ++n) name = stem + "-" + std::to_string(n) + extension;
  file_name_ = name;
  return name;
}

}  // namespace qv
