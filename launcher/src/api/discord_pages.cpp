/*
 * Reads the browser's request to the loopback listener and builds the listener's replies.
 * callback_target decodes the bytes, cuts them to the first line and takes the second word. It
 * keeps that word only when it starts with the callback prefix. request_line_complete tells the
 * reader when to stop, and login_result_page wraps a fixed or mapped text into a full HTTP
 * response.
 */
#include "api/discord_pages.h"

#include "core/text.h"
#include "core/utf8.h"

namespace qv {
namespace {

constexpr std::string_view CALLBACK_PREFIX = "/qv-callback?";

// The second word of `line`, words separated by runs of white space.
std::optional<std::u32string> second_word(const std::u32string& line) {
  size_t i = 0;
  // For "GET /qv-callback?t=1 HTTP/1.1", the first pass skips "GET" and the second returns
  // "/qv-callback?t=1".
  for (int word = 0; word < 2; ++word) {
    while (i < line.size() && is_unicode_space(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !is_unicode_space(line[i])) ++i;
    // An empty run means the line ran out, so a line of one word or only spaces gives nothing.
    if (start == i) return std::nullopt;
    if (word == 1) return line.substr(start, i - start);
  }
  return std::nullopt;
}

}  // namespace

bool request_line_complete(std::string_view bytes) {
  // Without a line feed, 8192 bytes also count as enough, so an overlong line is judged on its
  // first 8192 bytes.
  return bytes.find('\n') != std::string_view::npos || bytes.size() >= MAX_REQUEST_BYTES;
}

std::optional<std::string> callback_target(std::string_view bytes) {
  // Decoding first lets Unicode white space split words; invalid bytes come back in the target as
  // the UTF-8 of U+FFFD.
  std::u32string text = decode_utf8(bytes);
  if (const size_t lf = text.find(U'\n'); lf != std::u32string::npos) {
    text.resize(lf);
    // Without a line feed the whole text is the line.
    if (!text.empty() && text.back() == U'\r') text.pop_back();
  }
  const auto word = second_word(text);
  if (!word) return std::nullopt;
  std::string target = encode_utf8(*word);
  // A different case, as in "/QV-CALLBACK?", or a callback path with no "?" is not a callback.
  if (!target.starts_with(CALLBACK_PREFIX)) return std::nullopt;
  return target;
}

std::string discord_error_message(std::string_view code) {
  if (code == "BANNED") return "บัญชีนี้ถูกระงับการใช้งาน";
  if (code == "EXPIRED") return "ลิงก์เข้าสู่ระบบหมดอายุ — ลองใหม่อีกครั้ง";
  if (code == "CANCELLED") return "ยกเลิกการเข้าสู่ระบบในหน้า Discord แล้ว";
  return "เข้าสู่ระบบด้วย Discord ไม่สำเร็จ — ลองใหม่อีกครั้ง";
}

std::string login_result_page(LoginOutcome outcome, std::string_view message) {
  const bool ok = outcome == LoginOutcome::success;
  const std::string icon = ok ? "✓" : "!";
  const std::string icon_background = ok ? "linear-gradient(135deg,#ff2432,#9c0610)" : "#2a2a30";
  const std::string title = ok ? "เข้าสู่ระบบสำเร็จ" : "เข้าสู่ระบบไม่สำเร็จ";
  // Success shows a fixed text and ignores `message`.
  const std::string text = ok ? "กลับไปที่โปรแกรม QV-GAME ได้เลย — ปิดหน้านี้ได้" : std::string(message);
  const std::string page =
      "<!doctype html><html lang=\"th\"><head><meta charset=\"utf-8\"><title>QV-GAME</title><style>"
      "\nbody{margin:0;min-height:100vh;display:grid;place-items:center;"
      "background:radial-gradient(ellipse at 50% 40%, #2a070b, #060607 60%);color:#f5f5f7;"
      "font-family:'Segoe UI', 'Leelawadee UI', sans-serif}"
      "\n.c{text-align:center;padding:40px 46px;border-radius:22px;background:rgba(20,20,24,.85);"
      "border:1px solid rgba(255,255,255,.1);box-shadow:0 30px 80px rgba(0,0,0,.6)}"
      "\n.i{width:64px;height:64px;margin:0 auto 18px;border-radius:50%;display:grid;place-items:center;"
      "font-size:30px;background:" +
      icon_background +
      "}"
      "\nh1{margin:0 0 8px;font-size:22px}p{margin:0;color:#a0a0ab}"
      "</style></head><body><div class=\"c\"><div class=\"i\">" +
      icon + "</div><h1>" + title + "</h1><p>" + text + "</p></div></body></html>";
  // Content-Length is page.size(), a byte count, so the multi-byte Thai text and icon are counted
  // correctly.
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
         "Connection: close\r\nContent-Length: " +
         std::to_string(page.size()) + "\r\n\r\n" + page;
}

}  // namespace qv
