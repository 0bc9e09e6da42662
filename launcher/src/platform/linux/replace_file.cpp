/*
 * Replaces a file's content atomically, and removes a file without failing when it is already
 * gone. replace_file_atomically opens the target's folder once and does every later step relative
 * to that descriptor, so the temporary, the rename and any cleanup all act in the same folder. It
 * creates a fresh temporary with a random suffix, writes and fsyncs it, renames it over the name,
 * then fsyncs the folder.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/linux/posix.h"
#include "platform/temporary_name.h"

namespace qv::platform {
namespace {

using posix::Descriptor;

bool write_all(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // Only a write interrupted by a signal is retried; any other error ends it with false.
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string random_suffix() {
  unsigned char raw[TEMPORARY_NAME_RANDOM_BYTES];
  randombytes_buf(raw, sizeof raw);
  char hex[2 * sizeof raw + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

}  // namespace

bool replace_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::string name = path.filename().string();
  // The name must be a real entry that a rename into the folder can replace.
  if (name.empty() || name == "." || name == "..") return false;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  Descriptor dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) return false;

  const std::string temp = temporary_name<char>(name, random_suffix());
  // O_EXCL with O_NOFOLLOW refuses any existing entry of that name, a symbolic link included.
  Descriptor out{::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (out.fd < 0) return false;
  // fsync before the rename: after a crash the name holds the old bytes or
  // all of the new ones.
  bool ok = write_all(out.fd, bytes) && ::fsync(out.fd) == 0;
  const int fd = out.fd;
  // The descriptor is taken out of out so that it is closed once, here, and a failing close makes
  // ok false.
  out.fd = -1;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::renameat(dir.fd, temp.c_str(), dir.fd, name.c_str()) == 0) {
    (void)::fsync(dir.fd);
    return true;
  }
  (void)::unlinkat(dir.fd, temp.c_str(), 0);
  return false;
}

Result<Unit> remove_own_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return Unit{};
  const int error = errno;
  // A folder under the name holds no file of ours.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Unit{};
  return fail(posix::error_text(error));
}

}  // namespace qv::platform
