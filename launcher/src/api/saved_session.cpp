#include "api/saved_session.h"

#include <sodium.h>

#include <algorithm>
#include <mutex>

#include "core/app_identity.h"
#include "core/json.h"
#include "core/text.h"
#include "platform/data_protection.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/replace_file.h"

namespace qv {
namespace {

constexpr std::string_view SESSION_FILE_NAME = "qv_session.json";
// A sealed session is a few hundred bytes; anything far larger is not ours.
constexpr std::size_t MAX_FILE_BYTES = 1024 * 1024;

std::mutex& file_mutex() {
  static auto* const m = new std::mutex();
  return *m;
}

// A FIFO or a folder in the file's place reads as no session, at once.
std::optional<std::string> read_capped(const std::filesystem::path& path) {
  platform::OwnFile file = platform::read_own_file(path, MAX_FILE_BYTES);
  if (file.state != platform::OwnFileState::read) return std::nullopt;
  return std::move(file.bytes);
}

// A read-only file goes too: a backup tool or a sync client may set the
// attribute, and a session that stays signs the next person in.
void remove_quietly(const std::filesystem::path& path) { (void)platform::remove_own_file(path); }

enum class FileState { no_session, valid, bad_signature };

struct Reading {
  FileState state = FileState::no_session;
  std::string session;
};

// One read of the file; the caller holds the file lock.
Reading read_locked(const Settings& settings, const std::filesystem::path& path) {
  const auto sealed = read_capped(path);
  if (!sealed) return {};
  const auto text = platform::unprotect_for_user(*sealed);
  if (!text || !is_valid_utf8(*text)) return {};
  auto saved = parse_saved_session(*text);
  if (!saved) return {};
  if (!has_valid_signature(settings.session_signing_key, *saved)) return {FileState::bad_signature, {}};
  return {FileState::valid, std::move(saved->session)};
}

}  // namespace

std::string sign_session(std::string_view signing_key, std::string_view session) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  const auto feed = [&](std::string_view part) {
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(part.data()), part.size());
  };
  feed(signing_key);
  feed("|");
  feed(session);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[2 * sizeof digest + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string saved_session_text(std::string_view signing_key, std::string_view session) {
  return to_text(ordered_json{{"session", session}, {"sig", sign_session(signing_key, session)}});
}

std::optional<SavedSession> parse_saved_session(std::string_view text) {
  const auto value = parse_json_unique_keys(text);
  if (!value) return std::nullopt;
  if (value->is_array()) {
    if (value->size() != 2 || !(*value)[0].is_string() || !(*value)[1].is_string()) return std::nullopt;
    return SavedSession{(*value)[0].get<std::string>(), (*value)[1].get<std::string>()};
  }
  if (!value->is_object()) return std::nullopt;
  const auto session = value->find("session");
  const auto sig = value->find("sig");
  if (session == value->end() || sig == value->end() || !session->is_string() || !sig->is_string())
    return std::nullopt;
  return SavedSession{session->get<std::string>(), sig->get<std::string>()};
}

bool has_valid_signature(std::string_view signing_key, const SavedSession& saved) {
  const std::string want = sign_session(signing_key, saved.session);
  return saved.sig.size() == want.size() && sodium_memcmp(saved.sig.data(), want.data(), want.size()) == 0;
}

std::optional<std::filesystem::path> session_file_path() {
  const auto roaming = platform::known_folder(platform::KnownFolder::roaming_app_data);
  if (!roaming) return std::nullopt;
  return *roaming / APP_IDENTIFIER / SESSION_FILE_NAME;
}

std::optional<std::string> load_saved_session(const Settings& settings) {
  const auto path = session_file_path();
  if (!path) return std::nullopt;
  std::lock_guard lock(file_mutex());
  Reading reading = read_locked(settings, *path);
  if (reading.state == FileState::bad_signature) remove_quietly(*path);
  if (reading.state != FileState::valid) return std::nullopt;
  return std::move(reading.session);
}

void store_session(const Settings& settings, std::string_view session) {
  const auto path = session_file_path();
  if (!path) return;
  const auto sealed = platform::protect_for_user(saved_session_text(settings.session_signing_key, session));
  if (!sealed) return;
  std::lock_guard lock(file_mutex());
  std::error_code ignored;
  std::filesystem::create_directories(path->parent_path().parent_path(), ignored);
  // A folder made here is closed to other users; one that exists is the
  // shell's too and is left as it is.
  if (std::filesystem::create_directory(path->parent_path(), ignored))
    std::filesystem::permissions(path->parent_path(), std::filesystem::perms::owner_all, ignored);
  (void)platform::replace_file_atomically(*path, *sealed);
}

Result<Unit> clear_saved_session() {
  const auto path = session_file_path();
  if (!path) return Unit{};
  std::lock_guard lock(file_mutex());
  Result<Unit> removed = platform::remove_own_file(*path);
  // Each is a sealed copy of a session the player takes for gone.
  platform::remove_stale_temporaries(*path);
  return removed;
}

void remove_stale_session_temporaries() {
  const auto path = session_file_path();
  if (!path) return;
  // Under the file's lock no write of this process is half done, so every
  // temporary found was left by a process that ended mid-write.
  std::lock_guard lock(file_mutex());
  platform::remove_stale_temporaries(*path);
}

void clear_saved_session_holding(const Settings& settings, const std::vector<std::string>& sessions) {
  const auto path = session_file_path();
  if (!path) return;
  std::lock_guard lock(file_mutex());
  const Reading reading = read_locked(settings, *path);
  if (reading.state == FileState::valid && std::find(sessions.begin(), sessions.end(), reading.session) != sessions.end())
    remove_quietly(*path);
}

}  // namespace qv
