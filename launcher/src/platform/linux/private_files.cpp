#include "platform/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/linux/posix.h"

namespace qv::platform {
namespace {

using posix::Descriptor;
using posix::error_text;

// The page cache sizes its blocks by the write: one call for a whole
// installer asks for the largest blocks, which the system must first gather
// from scattered free memory, and that is what such a write spends its time
// on (256 MiB: about 1 s as one call, 0.1 s in 64 KiB pieces).
constexpr std::size_t WRITE_PIECE = 64 * 1024;

}  // namespace

void make_private_folder(const std::filesystem::path& parent, std::string_view name) {
  std::error_code ignored;
  std::filesystem::create_directories(parent, ignored);
  // mkdir never follows a link at the last place; an existing entry is left
  // as it is and judged when a file is written into it.
  ::mkdir((parent / name).c_str(), 0700);
}

Result<Unit> write_private_file(const std::filesystem::path& folder, std::string_view name,
                                std::string_view bytes) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return fail(error_text(EINVAL));
  Descriptor dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (dir.fd < 0) return fail(error_text(errno));
  struct stat info {};
  if (::fstat(dir.fd, &info) != 0) return fail(error_text(errno));
  if (info.st_uid != ::geteuid()) return fail(error_text(EPERM));
  if ((info.st_mode & 077) != 0 && ::fchmod(dir.fd, 0700) != 0) return fail(error_text(errno));

  const std::string file(name);
  // Replaced, not rewritten in place: a link or a file someone still runs
  // under that name is left alone and a new file takes the name.
  if (::unlinkat(dir.fd, file.c_str(), 0) != 0 && errno != ENOENT) return fail(error_text(errno));
  Descriptor out{::openat(dir.fd, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700)};
  if (out.fd < 0) return fail(error_text(errno));
  // A file cut short (a full disk) is of no use and would keep the disk
  // full: it goes, by the name it was made under in the folder held open.
  const auto failed = [&](int error) {
    ::close(std::exchange(out.fd, -1));
    ::unlinkat(dir.fd, file.c_str(), 0);
    return fail(error_text(error));
  };
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(out.fd, bytes.data() + done, std::min(bytes.size() - done, WRITE_PIECE));
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(std::exchange(out.fd, -1)) != 0) {
    const int error = errno;
    ::unlinkat(dir.fd, file.c_str(), 0);
    return fail(error_text(error));
  }
  return Unit{};
}

}  // namespace qv::platform
