#include "files/commands.h"

#include <filesystem>
#include <system_error>

#include "files/picture_paths.h"
#include "platform/desktop.h"
#include "platform/folders.h"

namespace qv {

Task<Answer> download_files(const CommandContext&, std::string, std::vector<DlItem>) { co_return not_available("download_files"); }

Answer reveal_path(const CommandContext&, std::string path) {
  const auto downloads = platform::known_folder(platform::KnownFolder::downloads);
  if (!downloads) return fail("unknown path");
  const auto inside = path_inside(path, (*downloads / "QV-GAME").string());
  if (!inside) return fail("bad path");
  const std::filesystem::path target(*inside);
  std::error_code ignored;
  // The test follows links: a link to a picture shows the picture.
  const auto opened = std::filesystem::is_regular_file(target, ignored) ? platform::show_file_in_file_manager(target)
                                                                         : platform::open_folder(target);
  if (!opened) return opened.failure();
  return ordered_json(nullptr);
}

}  // namespace qv
