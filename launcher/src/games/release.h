// games/release.h — a game's release manifest: what `game_remote` answers
// and what `game_install` installs. Runtime (fetch) or any thread (the rest).
//
// Failure texts: "updater URL ต้องเป็น https", "เชื่อมต่อ server ไม่ได้",
// "ข้อมูลอัปเดตของเกมไม่ถูกต้อง", "ไม่พบไฟล์ติดตั้งสำหรับ Windows",
// "ไม่พบลายเซ็นของไฟล์ติดตั้ง".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "core/settings.h"
#include "runtime/runtime.h"

namespace qv {

struct GameRelease {
  std::string version;                  // leading lower-case "v"s removed; "" when absent
  std::optional<std::string> notes;     // null when absent or not text
  std::optional<std::string> pub_date;  // passed through unparsed
  std::string url;                      // the Windows x86-64 installer
  std::string signature;                // base64 of its minisign signature file
};

// The record as the page reads it, members in field order, absent as null.
ordered_json to_json(const GameRelease& release);

// The address actually requested: the manifest URL with "t=<seconds>"
// appended after "&" when it holds a "?" anywhere, else after "?", so a
// cache on the way never answers an old manifest. Fails unless the URL's
// first 8 bytes are exactly "https://".
Result<std::string> release_request_url(std::string_view manifest_url, std::uint64_t unix_seconds);

// The release read from a manifest's body. Only these members count:
// "version", "notes", "pub_date" and platforms → windows-x86_64 → "url" and
// "signature"; a level that is not an object counts as missing.
Result<GameRelease> read_game_release(std::string_view body);

// Reads the manifest afresh through HTTP_CLIENT (20 s limit; the status is
// not looked at: a 404 with a manifest is still a manifest).
Task<Result<GameRelease>> fetch_game_release(const Settings& settings, std::string manifest_url);

}  // namespace qv
