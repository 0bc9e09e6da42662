#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "core/path_parts.h"
#include "core/text.h"
#include "platform/linux/posix.h"

namespace qv::platform {
namespace {

using posix::error_text;

// A text the system may be given as a path.
bool usable(std::string_view path) {
  return !path.empty() && path.find('\0') == std::string_view::npos && is_valid_utf8(path);
}

}  // namespace

CreateOutcome create_new_file(const std::filesystem::path& path, std::string_view bytes) {
  // O_EXCL refuses any existing entry, a link included, so a name chosen
  // as free by someone else a moment ago is never overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return NameTaken{};
    return WriteFailed{error_text(errno)};
  }
  // A file this call made and could not fill (a full disk) is removed: a
  // picture cut short would pass for a real, broken one.
  const auto failed = [&](int error) {
    ::unlink(path.c_str());
    return WriteFailed{error_text(error)};
  };
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return failed(error);
    }
    written += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) return failed(errno);
  return Created{};
}

OwnFile read_own_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
  // writer that never comes. It changes nothing for a regular file.
  posix::Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) return {errno == ENOENT || errno == ENOTDIR ? OwnFileState::absent : OwnFileState::refused, {}};
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > max_bytes)
    return {OwnFileState::refused, {}};
  OwnFile out{OwnFileState::read, {}};
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {OwnFileState::refused, {}};
    if (n == 0) return out;
    out.bytes.append(buffer, static_cast<std::size_t>(n));
    // The file may grow after the check.
    if (out.bytes.size() > max_bytes) return {OwnFileState::refused, {}};
  }
}

bool is_file(std::string_view path) {
  if (!usable(path)) return false;
  struct stat st {};
  return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> resolved_path(std::string_view path) {
  if (!usable(path)) return std::nullopt;
  char* resolved = ::realpath(std::string(path).c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool remove_file(std::string_view path) {
  if (!usable(path)) return false;
  return ::unlink(std::string(path).c_str()) == 0;
}

bool is_absolute_path(std::string_view path) { return !path.empty() && path.front() == '/'; }

bool stays_inside(std::string_view name) {
  if (name.empty() || is_absolute_path(name)) return false;
  for (const auto part : path_parts(name, "/"))
    if (part == "..") return false;
  return true;
}

std::string join_path(std::string_view folder, std::string_view name) { return join_with_separator(folder, name, '/'); }

std::string folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

}  // namespace qv::platform
