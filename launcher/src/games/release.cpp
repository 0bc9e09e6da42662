/*
 * Turns a game's release manifest into a GameRelease and back into JSON for the page.
 * fetch_game_release builds a cache-busting address from the current clock, fetches it through the
 * shared HTTP client and passes the body to read_game_release. That parser walks platforms then
 * windows-x86_64 with member_or_null, so a missing or non-object level becomes null and
 * text_member then reports the member as absent. The url and signature are required; the other
 * members are optional.
 */
#include "games/release.h"

#include <chrono>

#include "net/http_client.h"

namespace qv {
namespace {

// Answers only for a JSON string under the key; a number, null or object there counts as absent,
// like a missing key.
std::optional<std::string> text_member(const json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Each miss returns the same static null, so lookups can be chained, as in read_game_release, with
// no check between levels.
const json& member_or_null(const json& object, const char* key) {
  static const json null_value;
  if (!object.is_object()) return null_value;
  auto it = object.find(key);
  return it == object.end() ? null_value : *it;
}

// A clock set before the epoch gives 0 instead of wrapping the negative count into a huge unsigned
// value.
std::uint64_t seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace

ordered_json to_json(const GameRelease& release) {
  ordered_json out;
  out["version"] = release.version;
  out["notes"] = release.notes ? ordered_json(*release.notes) : ordered_json(nullptr);
  out["pub_date"] = release.pub_date ? ordered_json(*release.pub_date) : ordered_json(nullptr);
  out["url"] = release.url;
  out["signature"] = release.signature;
  return out;
}

Result<std::string> release_request_url(std::string_view manifest_url, std::uint64_t unix_seconds) {
  // Stricter than the client's is_https_address on purpose: a manifest
  // address must begin with these 8 bytes exactly, so one in capitals is
  // refused although the client would reach it.
  if (!manifest_url.starts_with("https://")) return fail("updater URL ต้องเป็น https");
  std::string out(manifest_url);
  out += manifest_url.find('?') == std::string_view::npos ? "?" : "&";
  out += "t=" + std::to_string(unix_seconds);
  return out;
}

Result<GameRelease> read_game_release(std::string_view body) {
  auto manifest = parse_json(body);
  if (!manifest) return fail("ข้อมูลอัปเดตของเกมไม่ถูกต้อง");
  const json& windows = member_or_null(member_or_null(*manifest, "platforms"), "windows-x86_64");
  auto url = text_member(windows, "url");
  // The installer is checked before the signature, so a manifest lacking both reports the
  // installer's text.
  if (!url) return fail("ไม่พบไฟล์ติดตั้งสำหรับ Windows");
  auto signature = text_member(windows, "signature");
  if (!signature) return fail("ไม่พบลายเซ็นของไฟล์ติดตั้ง");
  GameRelease release;
  // A missing or non-text version does not fail the read.
  release.version = text_member(*manifest, "version").value_or("");
  // "v1.2" becomes "1.2" and "vv2" becomes "2"; for "" or "vvv", find_first_not_of gives npos and
  // erase(0, npos) empties the string; "V1" is kept.
  release.version.erase(0, release.version.find_first_not_of('v'));
  release.notes = text_member(*manifest, "notes");
  release.pub_date = text_member(*manifest, "pub_date");
  release.url = std::move(*url);
  release.signature = std::move(*signature);
  return release;
}

Task<Result<GameRelease>> fetch_game_release(const Settings& settings, std::string manifest_url) {
  auto request_url = release_request_url(manifest_url, seconds_now());
  // A URL that is not https fails here, before any request is made.
  if (!request_url) co_return request_url.failure();
  HttpRequest request;
  request.url = std::move(*request_url);
  request.time_limit = std::chrono::seconds(20);
  request.max_redirects = FILE_REDIRECT_LIMIT;
  const auto fetched = co_await fetch(HTTP_CLIENT(settings), std::move(request));
  if (!fetched) co_return fetched.failure();
  const HttpResponse& response = *fetched;
  // A reply whose head arrived but whose body did not complete fails with the same text as an
  // unreadable manifest.
  if (!response.head_arrived) co_return fail("เชื่อมต่อ server ไม่ได้");
  if (!response.complete()) co_return fail("ข้อมูลอัปเดตของเกมไม่ถูกต้อง");
  co_return read_game_release(response.body);
}

}  // namespace qv
