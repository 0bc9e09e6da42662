/*
 * Deletes what interrupted atomic writes left behind: remove_stale_temporaries takes the target's
 * folder and name and hands a matcher to remove_files_named, which lists the folder once and
 * removes each regular file the matcher accepts.
 */
#include "platform/replace_file.h"

#include <system_error>

#include "platform/temporary_name.h"

namespace qv::platform {

void remove_files_named(const std::filesystem::path& folder,
                        const std::function<bool(const std::filesystem::path&)>& is_stale) {
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  // An error opening or advancing the listing ends the walk silently.
  for (const std::filesystem::directory_iterator end; !ec && entries != end; entries.increment(ec)) {
    const std::filesystem::path& found = entries->path();
    if (!is_stale(found.filename())) continue;
    // A link or a folder under such a name was made by no writer of ours.
    std::error_code kind_ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(found, kind_ec))) continue;
    (void)remove_own_file(found);
  }
}

void remove_stale_temporaries(const std::filesystem::path& path) {
  using Native = std::filesystem::path::string_type;
  const Native name = path.filename().native();
  if (name.empty()) return;
  // A bare name such as "save.json" has no parent, so the current folder is searched.
  remove_files_named(path.has_parent_path() ? path.parent_path() : ".", [&](const std::filesystem::path& found) {
    return is_temporary_name<Native::value_type>(found.native(), name);
  });
}

}  // namespace qv::platform
