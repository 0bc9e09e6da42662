// api/saved_session.h — the user's sign-in session, kept between runs in
// "qv_session.json" in the application's data folder.
//
// The file holds one SavedSession {"session", "sig"} as compact JSON,
// sealed with the per-user data protection, so the session never lies on
// disk in the clear. "sig" is the SHA-256 (lower-case hex) of the build's
// signing key, "|" and the session: a file written by other means, or
// edited, fails the test and is deleted when read. Reading accepts white
// space, both members in either order with other members skipped, or an
// array of exactly the two texts; a member named twice makes the file
// unreadable, and so does anything after the value.
//
// Every failure around the file is silent: it then holds no session; only
// the sign-out's deletion says when the file could not go.
// Every read, write and deletion of the file is serialised within the
// process. Any thread; blocks on the file system only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/settings.h"

namespace qv {

struct SavedSession {
  std::string session;
  std::string sig;
};

// 64 lower-case hex digits: SHA-256 of `signing_key` + "|" + `session`.
std::string sign_session(std::string_view signing_key, std::string_view session);

// The file's clear text for a session: {"session":…,"sig":…}, no white
// space, non-ASCII unescaped.
std::string saved_session_text(std::string_view signing_key, std::string_view session);

// The record in a clear text, by the reading rules above; nothing when the
// text is not one.
std::optional<SavedSession> parse_saved_session(std::string_view text);

// True when `sig` is exactly sign_session of the session (lower case, same
// length), compared in constant time.
bool has_valid_signature(std::string_view signing_key, const SavedSession& saved);

// The application data folder joined with "qv_session.json"; nothing when
// the folder cannot be named.
std::optional<std::filesystem::path> session_file_path();

// The stored session when the file exists, opens, parses and carries a
// matching signature. A file whose signature does not match is deleted; one
// that cannot be read, opened or parsed stays.
std::optional<std::string> load_saved_session(const Settings& settings);

// Replaces the file with `session` (folder made when missing). Silent.
void store_session(const Settings& settings, std::string_view session);

// Deletes the file and the temporaries that killed writes left beside it
// (as remove_stale_session_temporaries), a read-only file too. The sign-out's
// deletion: success when no file is left (also when there was none or no
// folder can be named), else the system's text for the file that stays.
Result<Unit> clear_saved_session();

// Removes the temporaries that writes of the file left beside it when their
// process was ended mid-write (each a sealed copy of a session), only names
// of the writer's own pattern; the file itself stays. Start-up, before any
// command, in the copy that runs. Silent.
void remove_stale_session_temporaries();

// Deletes the file only while it still holds one of `sessions` with a
// valid signature, so a session stored meanwhile by another call survives.
void clear_saved_session_holding(const Settings& settings, const std::vector<std::string>& sessions);

}  // namespace qv
