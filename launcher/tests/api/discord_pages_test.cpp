/*
 * Checks the helpers behind the local Discord sign-in listener. They pull the callback target out
 * of raw request bytes and decide when enough bytes have arrived to judge the request line. They
 * map Discord error codes to messages and build the exact HTTP replies the browser gets. Last, the
 * PKCE verifier and S256 challenge are checked against a fixed example and for length and
 * freshness.
 */
#include "api/discord_pages.h"
#include "api/pkce.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {

// Only the first line counts. It is split on any white space, U+3000 included, and the method word
// is ignored. The second word is returned only if it starts with exactly "/qv-callback?", and the
// "?" is required even with nothing after it. Bytes that are not valid UTF-8, such as 0xFF, come
// back as U+FFFD (EF BF BD).
TEST(DiscordPages, CallbackTargetIsTheSecondWordOfTheFirstLine) {
  const struct {
    std::string request;
    std::optional<std::string> want;
  } cases[] = {
      {"GET /qv-callback?ticket=t HTTP/1.1\r\nHost: x\r\n\r\n", "/qv-callback?ticket=t"},
      {"POST /qv-callback?ticket=t HTTP/1.0\n", "/qv-callback?ticket=t"},
      {"WHATEVER   /qv-callback?error=X\tHTTP/9\r\n", "/qv-callback?error=X"},
      {"GET \xe3\x80\x80/qv-callback?a", "/qv-callback?a"},  // U+3000 is white space too
      {"GET /qv-callback?", "/qv-callback?"},
      {"GET /qv-callback?t=\xff", "/qv-callback?t=\xEF\xBF\xBD"},
      {"GET /QV-CALLBACK?ticket=t HTTP/1.1\r\n", std::nullopt},
      {"GET /qv-callback HTTP/1.1\r\n", std::nullopt},
      {"GET /qv-callbackticket=t HTTP/1.1\r\n", std::nullopt},
      {"GET /favicon.ico HTTP/1.1\r\n", std::nullopt},
      {"GET\r\n/qv-callback?ticket=t", std::nullopt},  // only the first line counts
      {"GET", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(callback_target(c.request), c.want);
  }
}

// The line counts as complete once a line feed has arrived, or once 8192 bytes are in hand without
// one, so a peer that never ends the line cannot make the reader keep buffering. Empty input is
// never complete.
TEST(DiscordPages, RequestLineCompleteAtLineFeedOrTheByteLimit) {
  EXPECT_FALSE(request_line_complete(""));
  EXPECT_FALSE(request_line_complete("GET /qv-callback?ticket=abc"));
  EXPECT_TRUE(request_line_complete("GET /qv-callback?ticket=abc HTTP/1.1\r\n"));
  EXPECT_TRUE(request_line_complete(std::string(8192, 'a')));
}

// The match is exact and case-sensitive: "expired", the empty code and unknown codes all fall back
// to the generic message.
TEST(DiscordPages, ErrorMessagesByExactCode) {
  const std::string generic = "เข้าสู่ระบบด้วย Discord ไม่สำเร็จ — ลองใหม่อีกครั้ง";
  const struct {
    std::string code, want;
  } cases[] = {
      {"BANNED", "บัญชีนี้ถูกระงับการใช้งาน"},
      {"EXPIRED", "ลิงก์เข้าสู่ระบบหมดอายุ — ลองใหม่อีกครั้ง"},
      {"CANCELLED", "ยกเลิกการเข้าสู่ระบบในหน้า Discord แล้ว"},
      {"expired", generic},
      {"", generic},
      {"OTHER", generic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(discord_error_message(c.code), c.want);
  }
}

// NOT_FOUND_REPLY has an empty body and closes the connection. Both 200 pages share one header
// block whose Content-Length equals the page's byte length, so Thai text counts in UTF-8 bytes.
TEST(DiscordPages, ResultReplyHeadersAndPage) {
  EXPECT_EQ(NOT_FOUND_REPLY, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  for (const auto outcome : {LoginOutcome::success, LoginOutcome::failure}) {
    const std::string reply = login_result_page(outcome, "ข้อความ");
    // The first blank line divides the headers from the page.
    const size_t end = reply.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    // end + 2 keeps the last header's CRLF, so head ends in "\r\n". end + 4 skips the blank line,
    // so page is exactly the counted body.
    const std::string head = reply.substr(0, end + 2), page = reply.substr(end + 4);
    EXPECT_EQ(head,
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
              "Connection: close\r\nContent-Length: " + std::to_string(page.size()) + "\r\n");
    EXPECT_TRUE(page.starts_with("<!doctype html><html lang=\"th\"><head><meta charset=\"utf-8\"><title>QV-GAME</title>"
                                 "<style>\nbody{margin:0;"));
    EXPECT_NE(page.find("}\n.c{text-align:center;"), std::string::npos);
    EXPECT_NE(page.find("}\n.i{width:64px;"), std::string::npos);
    EXPECT_NE(page.find("}\nh1{margin:0 0 8px;font-size:22px}p{margin:0;color:#a0a0ab}</style></head>"),
              std::string::npos);
    EXPECT_TRUE(page.ends_with("</p></div></body></html>"));
  }
  // On success the message argument is not shown. The page carries its fixed success text and the
  // red gradient.
  const std::string ok = login_result_page(LoginOutcome::success, "ignored");
  EXPECT_NE(ok.find("background:linear-gradient(135deg,#ff2432,#9c0610)}"), std::string::npos);
  EXPECT_NE(ok.find("<body><div class=\"c\"><div class=\"i\">✓</div><h1>เข้าสู่ระบบสำเร็จ</h1>"
                    "<p>กลับไปที่โปรแกรม QV-GAME ได้เลย — ปิดหน้านี้ได้</p></div></body>"),
            std::string::npos);
  // On failure the message passed in becomes the paragraph, under the "!" mark and a grey
  // background.
  const std::string bad = login_result_page(LoginOutcome::failure, discord_error_message("BANNED"));
  EXPECT_NE(bad.find("background:#2a2a30}"), std::string::npos);
  EXPECT_NE(bad.find("<div class=\"i\">!</div><h1>เข้าสู่ระบบไม่สำเร็จ</h1><p>บัญชีนี้ถูกระงับการใช้งาน</p>"),
            std::string::npos);
}

// The verifier is the unpadded base64url form of the given bytes: 32 bytes give ceil(32 × 4 / 3) =
// 43 characters. The challenge is base64url of the SHA-256 of the verifier, and its 32-byte digest
// also gives 43. Two new_pkce calls must not repeat a verifier.
TEST(Pkce, VerifierAndS256Challenge) {
  // The worked example of the S256 method's definition.
  const unsigned char bytes[] = {116, 24,  223, 180, 151, 153, 224, 37, 79, 250, 96,  125, 216, 173, 187, 186,
                                 22,  212, 37,  77,  105, 214, 191, 240, 91, 88,  5,   88,  83,  132, 141, 121};
  const Pkce pkce = pkce_from(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
  EXPECT_EQ(pkce.verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(pkce.challenge, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const Pkce a = new_pkce(), b = new_pkce();
  EXPECT_EQ(a.verifier.size(), 43u);
  EXPECT_EQ(a.challenge.size(), 43u);
  EXPECT_NE(a.verifier, b.verifier);
}

}  // namespace qv
