// games/installs_in_progress.h — INSTALLS_IN_PROGRESS, the games whose
// install is running, so one game is never installed twice at once. Any
// thread; the lock is held only for one insert or removal, never a wait.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Holds one admitted game id (and the installer file name it reserved) and
// gives both back when destroyed, on every way out of the install: success,
// failure, or the task dropped unfinished. Move-only.
class InstallGuard {
 public:
  InstallGuard(InstallGuard&& other) noexcept;
  InstallGuard& operator=(InstallGuard&&) = delete;
  InstallGuard(const InstallGuard&) = delete;
  ~InstallGuard();

  // `wanted`, the installer's file name, unless another running install has
  // it: two ids may clean up to the same name ("a b" and "a_b"), and one
  // must never run the other's bytes. Then "-2", "-3", … goes before the
  // extension. The name stays reserved until the guard ends.
  std::string reserve_file_name(const std::string& wanted);

 private:
  friend std::optional<InstallGuard> admit_install(std::string game_id);
  explicit InstallGuard(std::string game_id) : game_id_(std::move(game_id)) {}
  std::string game_id_;
  bool owned_ = true;  // false once moved from
  std::optional<std::string> file_name_;
};

// Admission: adds the id (exact, case-sensitive) unless it is already there,
// testing and inserting under one lock. Nothing when the game is being
// installed already.
std::optional<InstallGuard> admit_install(std::string game_id);

// True while an install of the id runs (for tests and diagnostics).
bool is_installing(std::string_view game_id);

}  // namespace qv
