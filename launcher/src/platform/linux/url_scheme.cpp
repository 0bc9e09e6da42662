/*
 * Registers the executable as the qvgame URL scheme handler. It builds a desktop entry for it,
 * writes that entry into the start menu folder through a temporary and a rename, then runs
 * xdg-mime to make it the default for x-scheme-handler/qvgame. Any failure simply ends the attempt
 * without reporting.
 */
#include "platform/url_scheme.h"

#include <unistd.h>

#include <fstream>

#include "platform/folders.h"
#include "platform/linux/desktop_entry.h"
#include "platform/run_program.h"

namespace qv::platform {
namespace {

// Written beside the final name and renamed over it, so a reader never sees
// half an entry.
bool write_entry(const std::filesystem::path& folder, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const auto final_path = folder / URL_HANDLER_ENTRY_NAME;
  auto temp_path = final_path;
  // The process id in the temporary's name keeps two launchers from writing into one temporary.
  temp_path += ".tmp-" + std::to_string(getpid());
  {
    std::ofstream out(temp_path, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      std::filesystem::remove(temp_path, ec);
      return false;
    }
  }
  // rename swaps in the new entry in one step, replacing any earlier one.
  std::filesystem::rename(temp_path, final_path, ec);
  if (!ec) return true;
  std::filesystem::remove(temp_path, ec);
  return false;
}

}  // namespace

void register_url_scheme_handler(const std::filesystem::path& exe) {
  const auto entry = url_handler_desktop_entry(exe);
  if (!entry) return;
  const auto folder = known_folder(KnownFolder::start_menu);
  if (!folder || !write_entry(*folder, *entry)) return;
  (void)run_quietly_and_wait({"xdg-mime", "default", URL_HANDLER_ENTRY_NAME, "x-scheme-handler/qvgame"});
}

}  // namespace qv::platform
