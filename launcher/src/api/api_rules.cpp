/*
 * Checks the paths the page asks for and builds the JSON that goes to and comes from the server.
 * Each function stands alone with no shared state. api_call uses them in this order: is_api_path
 * first, then request_object for the body, then remove_session_member on the reply before
 * rejects_session.
 */
#include "api/api_rules.h"

#include "core/text.h"
#include "core/utf8.h"

namespace qv {
namespace {

// "%2e" in either case: a server or proxy that decodes it before resolving
// dot segments reads "%2e%2e" as "..".
bool holds_encoded_dot(std::string_view text) {
  // Each "%" is checked in turn and needs two bytes after it. In "/qv/a%2" the "%" sits at 5 of 7,
  // so 7 - 5 = 2 and it is skipped, with no read past the end.
  for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1))
    if (text.size() - at >= 3 && text[at + 1] == '2' && (text[at + 2] == 'e' || text[at + 2] == 'E')) return true;
  return false;
}

}  // namespace

bool is_api_path(std::string_view path, ApiMethod method) {
  if (path.size() < 4 || !path.starts_with("/qv/")) return false;
  if (path.find("..") != std::string_view::npos) return false;
  // Only the part before "?" is scanned, so a get's query such as "?q=%2e" passes. A post with any
  // "?" is refused on the next line anyway.
  if (holds_encoded_dot(path.substr(0, path.find('?')))) return false;
  if (method == ApiMethod::post && path.find('?') != std::string_view::npos) return false;
  if (path.find('#') != std::string_view::npos) return false;
  for (const char32_t c : decode_utf8(path))
    if (is_control_character(c)) return false;
  return true;
}

json error_reply(std::string_view code, std::string_view message) {
  return json{{"success", false}, {"code", code}, {"message", message}};
}

json offline_reply() {
  return error_reply("OFFLINE", "เชื่อมต่อ server ไม่ได้ — ตรวจสอบอินเทอร์เน็ตแล้วลองใหม่");
}

json bad_response_reply() { return error_reply("BAD_RESPONSE", "server ตอบกลับไม่ถูกต้อง — ลองใหม่อีกครั้ง"); }

json sign_out_failed_reply(std::string_view error) {
  return error_reply("SIGN_OUT_FAILED",
                     "ออกจากระบบไม่สำเร็จ — ลบ session ที่บันทึกไว้ในเครื่องนี้ไม่ได้: " + std::string(error));
}

json request_object(const std::optional<json>& body, const std::optional<std::string>& session) {
  // A body that is not an object, such as an array or a number, is dropped rather than wrapped.
  json request = body && body->is_object() ? *body : json::object();
  if (session) request["session"] = *session;
  return request;
}

std::optional<std::string> remove_session_member(json& reply) {
  if (!reply.is_object()) return std::nullopt;
  const auto it = reply.find("session");
  if (it == reply.end() || !it->is_string()) return std::nullopt;
  std::string session = it->get<std::string>();
  // The member is erased from the caller's reply itself, so the page never sees the session.
  reply.erase(it);
  return session;
}

bool rejects_session(const json& reply) {
  if (!reply.is_object()) return false;
  const auto it = reply.find("code");
  // A "code" that is not a text gives false even if it would print as one of the two names.
  return it != reply.end() && it->is_string() && (*it == "NO_SESSION" || *it == "BANNED");
}

}  // namespace qv
