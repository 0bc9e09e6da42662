#include "platform/data_protection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <string>

#include "platform/folders.h"
#include "platform/linux/posix.h"

namespace qv::platform {
namespace {

using posix::Descriptor;

constexpr std::string_view KEY_FOLDER = "qv-user-protection";
constexpr const char* KEY_FILE_NAME = "master.key";
// Names the format, and is bound into the seal as associated data so sealed
// bytes of another kind never open as these.
constexpr std::string_view MAGIC = "QVDP1";
constexpr std::size_t KEY_BYTES = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t NONCE_BYTES = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t TAG_BYTES = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// The key, wiped when it goes out of scope.
struct Key {
  std::array<unsigned char, KEY_BYTES> bytes{};
  ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

// Opens the key folder: a real folder (not a link) owned by the user and
// closed to others. With `create`, it is made when missing.
int open_key_folder(bool create) {
  const auto base = known_folder(KnownFolder::roaming_app_data);
  if (!base) return -1;
  const std::filesystem::path folder = *base / KEY_FOLDER;
  if (create) {
    std::error_code ignored;
    std::filesystem::create_directories(*base, ignored);
    (void)::mkdir(folder.c_str(), 0700);
  }
  Descriptor dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (dir.fd < 0) return -1;
  struct stat info {};
  if (::fstat(dir.fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) return -1;
  const int fd = dir.fd;
  dir.fd = -1;
  return fd;
}

enum class KeyState { read, missing, unusable };

KeyState read_key(int dir, Key& key) {
  // O_NONBLOCK: a FIFO in the key's place is refused below, not waited on.
  Descriptor file{::openat(dir, KEY_FILE_NAME, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
  if (file.fd < 0) return errno == ENOENT ? KeyState::missing : KeyState::unusable;
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0 || info.st_size != static_cast<off_t>(KEY_BYTES))
    return KeyState::unusable;
  std::size_t done = 0;
  while (done < KEY_BYTES) {
    const ssize_t n = ::read(file.fd, key.bytes.data() + done, KEY_BYTES - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return KeyState::unusable;
    done += static_cast<std::size_t>(n);
  }
  return KeyState::read;
}

// Makes a fresh key file under a temporary name, then gives it the key's
// name: with `replace` over an unusable one, else only where none exists
// (another process may have won the race; its key is then read).
bool make_key(int dir, bool replace) {
  unsigned char raw[8];
  randombytes_buf(raw, sizeof raw);
  char hex[2 * sizeof raw + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  const std::string temp = std::string(".key.") + hex;
  Key fresh;
  randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
  bool ok = false;
  {
    Descriptor out{::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (out.fd < 0) return false;
    ok = ::write(out.fd, fresh.bytes.data(), KEY_BYTES) == static_cast<ssize_t>(KEY_BYTES) && ::fsync(out.fd) == 0;
  }
  if (ok) {
    if (replace) ok = ::renameat(dir, temp.c_str(), dir, KEY_FILE_NAME) == 0;
    else ok = ::linkat(dir, temp.c_str(), dir, KEY_FILE_NAME, 0) == 0 || errno == EEXIST;
  }
  (void)::unlinkat(dir, temp.c_str(), 0);
  return ok;
}

std::mutex& key_mutex() {
  static auto* const m = new std::mutex();
  return *m;
}

bool key_for_protect(Key& key) {
  std::lock_guard lock(key_mutex());
  Descriptor dir{open_key_folder(true)};
  if (dir.fd < 0) return false;
  KeyState state = read_key(dir.fd, key);
  if (state == KeyState::read) return true;
  // An unusable key (torn, or open to others) protects nothing: a new one
  // replaces it, and what it sealed can no longer be opened.
  if (!make_key(dir.fd, state == KeyState::unusable)) return false;
  return read_key(dir.fd, key) == KeyState::read;
}

bool key_for_unprotect(Key& key) {
  std::lock_guard lock(key_mutex());
  Descriptor dir{open_key_folder(false)};
  return dir.fd >= 0 && read_key(dir.fd, key) == KeyState::read;
}

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

std::optional<std::string> protect_for_user(std::string_view plain) {
  if (sodium_init() < 0) return std::nullopt;
  Key key;
  if (!key_for_protect(key)) return std::nullopt;
  std::string sealed(MAGIC);
  sealed.resize(MAGIC.size() + NONCE_BYTES + plain.size() + TAG_BYTES);
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data() + MAGIC.size());
  randombytes_buf(nonce, NONCE_BYTES);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + NONCE_BYTES, &written, bytes_of(plain), plain.size(),
                                             bytes_of(MAGIC), MAGIC.size(), nullptr, nonce, key.bytes.data());
  sealed.resize(MAGIC.size() + NONCE_BYTES + written);
  return sealed;
}

std::optional<std::string> unprotect_for_user(std::string_view sealed) {
  if (sodium_init() < 0) return std::nullopt;
  if (sealed.size() < MAGIC.size() + NONCE_BYTES + TAG_BYTES || !sealed.starts_with(MAGIC)) return std::nullopt;
  Key key;
  if (!key_for_unprotect(key)) return std::nullopt;
  const auto* nonce = bytes_of(sealed) + MAGIC.size();
  const std::size_t cipher_size = sealed.size() - MAGIC.size() - NONCE_BYTES;
  std::string plain(cipher_size - TAG_BYTES, '\0');
  unsigned long long read = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &read, nullptr,
                                                 nonce + NONCE_BYTES, cipher_size, bytes_of(MAGIC), MAGIC.size(),
                                                 nonce, key.bytes.data()) != 0)
    return std::nullopt;
  plain.resize(read);
  return plain;
}

}  // namespace qv::platform
