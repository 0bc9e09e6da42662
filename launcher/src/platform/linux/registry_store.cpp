/*
 * Keeps each registry hive as one JSON file and serves lookups and changes on it. Every change
 * goes through change_hive, which takes the hive's lock file, sweeps temporaries left by killed
 * writers, then reads and parses the whole file. It then lets the caller's lambda edit the
 * in-memory map keyed by folded path, writes a fresh temporary and renames it over the file.
 * Readers call load_hive without the lock and see either the old or the new whole file because of
 * that rename. Folded paths (lower-cased parts joined by backslashes) are the map keys, while each
 * stored path keeps the spelling of its first write.
 */
#include "platform/linux/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/json.h"
#include "core/text.h"
#include "core/utf8.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/linux/posix.h"
#include "platform/replace_file.h"

namespace qv::platform {
namespace {

// Only current_user maps to HKCU; every other hive gets HKLM, which also names its file.
const char* hive_name(Hive hive) { return hive == Hive::current_user ? "HKCU" : "HKLM"; }

std::optional<std::filesystem::path> env_dir(const char* name) {
  const char* value = std::getenv(name);
  // Unset, empty or relative values count as absent; only an absolute path is taken.
  if (value == nullptr || *value != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> hive_folder(Hive hive) {
  // The override puts both hives in one folder, where they stay apart by file name (HKCU.json,
  // HKLM.json).
  if (auto dir = env_dir("QV_REGISTRY_DIR")) return dir;
  if (hive == Hive::local_machine) return std::filesystem::path("/var/lib/qv-registry");
  // Only this branch can fail, so only current_user without the override can end up with no
  // location.
  if (auto data = known_folder(KnownFolder::roaming_app_data)) return *data / "qv-registry";
  return std::nullopt;
}

// Splits on every backslash and keeps empty parts: two backslashes in a row give an empty part
// between them, and a trailing backslash gives an empty last part, both of which fold_key_path
// rejects. An empty path gives no parts at all, which is the root.
std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> parts;
  if (path.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('\\', start);
    parts.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// Key and value names are both compared through this one function, so changing it changes which
// names collide.
std::string fold_name(std::string_view name) { return lower_case(name); }

// Holds the hive's writer lock while alive.
class HiveLock {
 public:
  // The lock is a separate file beside the hive (HKCU.json.lock), because the hive itself is
  // replaced by rename and a lock held on the replaced file would not exclude the next writer.
  explicit HiveLock(const std::filesystem::path& file) {
    const std::string lock_path = file.string() + ".lock";
    fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      // flock blocks until the other holder closes its descriptor; a signal interrupting the wait
      // restarts it.
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  // Closing the descriptor releases the flock, so the lock lasts exactly as long as this object.
  ~HiveLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Any malformed entry rejects the whole file instead of being dropped, so read_hive_file reports
// the store damaged and no writer overwrites it. A later key whose path folds the same as an
// earlier one replaces it in the map.
std::optional<HiveContent> parse_hive(const std::string& text) {
  HiveContent content;
  const auto parsed = parse_json(text);
  if (!parsed || !parsed->is_object() || !parsed->contains("keys") || !(*parsed)["keys"].is_array()) return std::nullopt;
  for (const auto& k : (*parsed)["keys"]) {
    if (!k.is_object() || !k.contains("path") || !k["path"].is_string() || !k.contains("values") || !k["values"].is_array())
      return std::nullopt;
    StoredKey key{k["path"].get<std::string>(), {}};
    const auto folded = fold_key_path(key.path);
    if (!folded) return std::nullopt;
    for (const auto& v : k["values"]) {
      if (!v.is_object() || !v.contains("name") || !v["name"].is_string() || !v.contains("type") ||
          !v["type"].is_number_unsigned() || !v.contains("data") || !v["data"].is_string())
        return std::nullopt;
      auto bytes = bytes_from_hex(v["data"].get<std::string>());
      // The type is checked against 32 bits before get<std::uint32_t>, so a larger number is
      // refused rather than truncated.
      if (!bytes || v["type"].get<std::uint64_t>() > 0xFFFFFFFFu) return std::nullopt;
      key.values.push_back({v["name"].get<std::string>(), {v["type"].get<std::uint32_t>(), std::move(*bytes)}});
    }
    content[*folded] = std::move(key);
  }
  return content;
}

std::string format_hive(const HiveContent& content) {
  json keys = json::array();
  for (const auto& [folded, key] : content) {
    // find_key supplies an empty root anyway, so leaving it out loses nothing; a root holding
    // values is written with path "".
    if (folded.empty() && key.values.empty()) continue;  // the root is implied
    json values = json::array();
    for (const auto& v : key.values)
      values.push_back({{"name", v.name}, {"type", v.value.type}, {"data", hex_from_bytes(v.value.data)}});
    keys.push_back({{"path", key.path}, {"values", std::move(values)}});
  }
  // dump(1) indents by one space per level; the appended newline ends the file's last line.
  return json{{"keys", std::move(keys)}}.dump(1) + "\n";
}

// The whole file, or nothing when it does not exist; failure when it exists
// but cannot be read or parsed (a writer must not replace it then).
Result<std::optional<HiveContent>> read_hive_file(const std::filesystem::path& file) {
  // Far beyond any store of installed games; a FIFO or a folder in its
  // place is refused at once rather than waited on.
  constexpr std::size_t max_store_bytes = std::size_t{1} << 30;
  const OwnFile read = read_own_file(file, max_store_bytes);
  // A missing file is not an error: the result holds no content and change_hive starts from an
  // empty map.
  if (read.state == OwnFileState::absent) return std::optional<HiveContent>{};
  if (read.state == OwnFileState::refused) return fail("cannot read " + file.string());
  auto content = parse_hive(read.bytes);
  if (!content) return fail("the store " + file.string() + " is damaged");
  return std::optional<HiveContent>(std::move(*content));
}

Result<Unit> write_hive_file(const std::filesystem::path& file, const HiveContent& content) {
  const std::string text = format_hive(content);
  // The temporary sits in the hive's own folder, so the rename stays within one file system and
  // replaces the file in one step; its name has the shape is_write_temporary_of recognises.
  std::string temp = file.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail("cannot write " + file.string() + ": " + posix::error_text(errno));
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // fsync before the rename, so that after a crash the name holds the old bytes or all of the new
  // ones.
  const bool written = done == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
    // errno is taken before unlink can overwrite it.
    const std::string why = posix::error_text(errno);
    ::unlink(temp.c_str());
    return fail("cannot write " + file.string() + ": " + why);
  }
  return Unit{};
}

// The name mkstemp gives a temporary of `file_name` in write_hive_file: the
// name, "." and six letters or digits.
bool is_write_temporary_of(std::string_view candidate, std::string_view file_name) {
  constexpr std::size_t random_chars = 6;
  // For HKCU.json the candidate must be exactly 16 characters: the 9-character name, a dot and 6
  // letters or digits, as in HKCU.json.a1B2c3. HKCU.json.lock has 14 and is never matched.
  if (candidate.size() != file_name.size() + 1 + random_chars || !candidate.starts_with(file_name) ||
      candidate[file_name.size()] != '.')
    return false;
  for (const char c : candidate.substr(file_name.size() + 1))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Removes the temporaries that writers of `file` left when they were ended
// before their rename. Under the hive's lock no writer is half done, so
// each one found is stale; another hive's are under another lock and stay.
void remove_stale_write_temporaries(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  remove_files_named(file.parent_path(),
                     [&](const std::filesystem::path& found) { return is_write_temporary_of(found.string(), name); });
}

// Runs `change` on the hive under its lock and writes the result.
template <class F>
Result<Unit> change_hive(Hive hive, F change) {
  const auto file = hive_file(hive);
  // hive_folder returns nothing only for current_user, when the override is unset and the roaming
  // folder is unknown.
  if (!file) return fail("no place for the registry (HOME is not set)");
  std::error_code ec;
  // Errors are ignored here; a folder that could not be made shows up as the lock file failing to
  // open.
  std::filesystem::create_directories(file->parent_path(), ec);
  HiveLock lock(*file);
  if (!lock.held()) return fail("cannot lock " + file->string() + ": " + posix::error_text(errno));
  // The sweep runs only while the lock is held, so no live writer's temporary is removed.
  remove_stale_write_temporaries(*file);
  auto loaded = read_hive_file(*file);
  // An unreadable or damaged file stops the change before anything is written, so it is never
  // replaced by an empty store.
  if (!loaded) return loaded.failure();
  HiveContent content = loaded->value_or(HiveContent{});
  Result<Unit> changed = change(content);
  // A failing change writes nothing; whatever it already edited in content is discarded.
  if (!changed) return changed;
  // The lock is still held during the write and is released when lock leaves scope after the
  // rename.
  return write_hive_file(*file, content);
}

// Adds the key and every parent it lacks; the folded path is valid.
StoredKey& ensure_key(HiveContent& content, std::string_view path) {
  // Walks the path one part at a time: Software\Qv\Game visits Software, Software\Qv, then the
  // full path, and adds each missing key with this call's spelling. Keys that exist keep their
  // first spelling, because try_emplace leaves them alone.
  std::string so_far;
  StoredKey* key = nullptr;
  for (const auto part : split_path(path)) {
    if (!so_far.empty()) so_far.push_back('\\');
    so_far.append(part);
    // Dereferenced unchecked because callers validate the whole path with fold_key_path first, and
    // every prefix of a valid path is valid.
    const auto folded = *fold_key_path(so_far);
    auto [it, added] = content.try_emplace(folded, StoredKey{so_far, {}});
    key = &it->second;
  }
  // An empty path has no parts, so the root entry is made explicitly and can then hold values.
  if (key == nullptr) key = &content.try_emplace("", StoredKey{"", {}}).first->second;
  return *key;
}

}  // namespace

// HKCU.json or HKLM.json inside the hive's folder.
std::optional<std::filesystem::path> hive_file(Hive hive) {
  const auto folder = hive_folder(hive);
  if (!folder) return std::nullopt;
  return *folder / (std::string(hive_name(hive)) + ".json");
}

std::optional<std::string> fold_key_path(std::string_view path) {
  if (!is_valid_utf8(path)) return std::nullopt;
  std::string folded;
  bool first = true;
  for (const auto part : split_path(path)) {
    // Empty parts from doubled, leading or trailing backslashes make the whole path invalid; the
    // empty path itself folds to "" for the root.
    if (part.empty()) return std::nullopt;
    if (!first) folded.push_back('\\');
    folded += fold_name(part);
    first = false;
  }
  return folded;
}

HiveContent load_hive(Hive hive) {
  const auto file = hive_file(hive);
  if (!file) return {};
  auto loaded = read_hive_file(*file);
  // Missing, unreadable and damaged files all give an empty hive here; only change_hive treats the
  // last two as failures.
  if (!loaded || !*loaded) return {};
  return std::move(**loaded);
}

const StoredKey* find_key(const HiveContent& hive, std::string_view path) {
  // The root exists even when the file holds no entry for it, so looking up "" never answers null.
  static const StoredKey root{"", {}};
  const auto folded = fold_key_path(path);
  if (!folded) return nullptr;
  const auto it = hive.find(*folded);
  if (it != hive.end()) return &it->second;
  return folded->empty() ? &root : nullptr;
}

const StoredValue* find_value(const StoredKey& key, std::string_view name) {
  const std::string folded = fold_name(name);
  // Linear scan folding each stored name; the first match wins.
  for (const auto& v : key.values)
    if (fold_name(v.name) == folded) return &v;
  return nullptr;
}

Result<Unit> create_key(Hive hive, std::string_view path) {
  // Validated before the lock is taken, which ensure_key relies on when it dereferences the folded
  // prefixes.
  if (!fold_key_path(path)) return fail("not a valid key name");
  return change_hive(hive, [&](HiveContent& content) -> Result<Unit> {
    ensure_key(content, path);
    return Unit{};
  });
}

Result<Unit> set_value(Hive hive, std::string_view path, std::string_view name, const RegistryValue& value,
                       Overwrite overwrite) {
  // A value name only has to be UTF-8; it may be empty or contain backslashes, since it is never
  // split.
  if (!fold_key_path(path) || !is_valid_utf8(name)) return fail("not a valid key name");
  return change_hive(hive, [&](HiveContent& content) -> Result<Unit> {
    StoredKey& key = ensure_key(content, path);
    for (auto& v : key.values) {
      if (fold_name(v.name) != fold_name(name)) continue;
      if (overwrite == Overwrite::refuse) return fail("the value exists");
      // The stored name keeps its first spelling; only type and data are replaced.
      v.value = value;
      return Unit{};
    }
    key.values.push_back({std::string(name), value});
    return Unit{};
  });
}

Result<Unit> delete_value(Hive hive, std::string_view path, std::string_view name) {
  const auto folded = fold_key_path(path);
  // An invalid path cannot name an existing key, so it gets the same "not found" as a missing one.
  if (!folded) return fail("not found");
  return change_hive(hive, [&](HiveContent& content) -> Result<Unit> {
    const auto it = content.find(*folded);
    if (it == content.end()) return fail("not found");
    auto& values = it->second.values;
    const auto before = values.size();
    // Removes every value whose name folds the same, not just the first.
    std::erase_if(values, [&](const StoredValue& v) { return fold_name(v.name) == fold_name(name); });
    if (values.size() == before) return fail("not found");
    return Unit{};
  });
}

Result<Unit> delete_key(Hive hive, std::string_view path) {
  const auto folded = fold_key_path(path);
  // The root cannot be deleted: an empty folded path is reported as not found.
  if (!folded || folded->empty()) return fail("not found");
  return change_hive(hive, [&](HiveContent& content) -> Result<Unit> {
    if (!content.contains(*folded)) return fail("not found");
    const std::string below = *folded + "\\";
    // The prefix ends in a backslash so that deleting a\b also removes a\b\c but spares a\bc.
    std::erase_if(content, [&](const auto& entry) { return entry.first == *folded || entry.first.starts_with(below); });
    return Unit{};
  });
}

std::string hex_from_bytes(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // High nibble first: byte 0x3A gives '3' then 'A'.
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xF]);
  }
  return out;
}

std::optional<std::string> bytes_from_hex(std::string_view hex) {
  // Odd lengths are refused, so each byte has both digits; an empty string decodes to no bytes.
  if (hex.size() % 2 != 0) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "7f": 7 * 16 + 15 = 127.
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

}  // namespace qv::platform
