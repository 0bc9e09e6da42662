#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qv::platform {
namespace {

std::string error_text(int error) { return std::system_category().message(error); }

}  // namespace

CreateOutcome create_new_file(const std::filesystem::path& path, std::string_view bytes) {
  // O_EXCL refuses any existing entry, a link included, so a name chosen
  // as free by someone else a moment ago is never overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return NameTaken{};
    return WriteFailed{error_text(errno)};
  }
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return WriteFailed{error_text(error)};
    }
    written += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) return WriteFailed{error_text(errno)};
  return Created{};
}

}  // namespace qv::platform
