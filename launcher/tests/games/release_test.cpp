/*
 * Tests two functions: one builds the request URL for an update check, the other parses an update
 * record into the fields the launcher uses. Each case table pairs an input with the expected text
 * or with the failure message.
 */
#include "games/release.h"

#include <gtest/gtest.h>

namespace qv {

TEST(ReleaseRequestUrl, OnlyHttpsAndTheCacheBreakerAtTheEnd) {
  const struct {
    const char* url;
    const char* want;  // nullptr: refused
  } cases[] = {
      {"https://h/files/g/latest.json", "https://h/files/g/latest.json?t=1700000000"},
      {"https://h/latest.json?ch=beta", "https://h/latest.json?ch=beta&t=1700000000"},
      {"https://h/a#frag?x", "https://h/a#frag?x&t=1700000000"},  // "?" anywhere counts
      {"https://", "https://?t=1700000000"},
      {"http://h/latest.json", nullptr},
      {"HTTPS://h/latest.json", nullptr},
      {"https:/", nullptr},
      {" https://h/x", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto url = release_request_url(c.url, 1700000000);
    if (c.want) {
      ASSERT_TRUE(url);
      EXPECT_EQ(*url, c.want);
    } else {
      ASSERT_FALSE(url);
      // Every refusal carries the same message.
      EXPECT_EQ(url.failure().message, "updater URL ต้องเป็น https");
    }
  }
}

// Every leading lowercase v is stripped from the version, so vv2.0 becomes 2.0 and vvv becomes
// empty; an uppercase V stays. Notes or a date that are not strings become null, and a version
// that is not a string becomes empty. Only the windows-x86_64 entry's url and signature are read.
// A missing signature, an unusable platforms member and a body that is not JSON each give their
// own message.
TEST(ReadGameRelease, MembersAndTheirFallbacks) {
  const std::string win = R"("platforms":{"windows-x86_64":{"url":"https://h/s.exe","signature":"c2ln"}})";
  const struct {
    std::string body;
    const char* want;  // the record as JSON, or the failure text
  } cases[] = {
      {"{\"version\":\"v1.2.0\",\"notes\":\"n\",\"pub_date\":\"2024-01-01T00:00:00Z\"," + win + "}",
       R"({"version":"1.2.0","notes":"n","pub_date":"2024-01-01T00:00:00Z","url":"https://h/s.exe","signature":"c2ln"})"},
      {"{\"version\":\"vv2.0\"," + win + "}",
       R"({"version":"2.0","notes":null,"pub_date":null,"url":"https://h/s.exe","signature":"c2ln"})"},
      {"{\"version\":\"V1\",\"notes\":7,\"pub_date\":false," + win + "}",
       R"({"version":"V1","notes":null,"pub_date":null,"url":"https://h/s.exe","signature":"c2ln"})"},
      {"{\"version\":2," + win + "}",
       R"({"version":"","notes":null,"pub_date":null,"url":"https://h/s.exe","signature":"c2ln"})"},
      {"{\"version\":\"vvv\"," + win + ",\"platforms2\":1}",
       R"({"version":"","notes":null,"pub_date":null,"url":"https://h/s.exe","signature":"c2ln"})"},
      {R"({"platforms":{"windows-x86_64":{"url":"https://h/s.exe"}}})", "ไม่พบลายเซ็นของไฟล์ติดตั้ง"},
      {R"({"platforms":{"windows-x86_64":{"url":5,"signature":"s"}}})", "ไม่พบไฟล์ติดตั้งสำหรับ Windows"},
      {R"({"platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})", "ไม่พบไฟล์ติดตั้งสำหรับ Windows"},
      {R"({"platforms":{"windows-x86_64":"u"}})", "ไม่พบไฟล์ติดตั้งสำหรับ Windows"},
      {R"({"platforms":[1]})", "ไม่พบไฟล์ติดตั้งสำหรับ Windows"},
      {R"(["x"])", "ไม่พบไฟล์ติดตั้งสำหรับ Windows"},
      {"<html>404</html>", "ข้อมูลอัปเดตของเกมไม่ถูกต้อง"},
      {"", "ข้อมูลอัปเดตของเกมไม่ถูกต้อง"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto release = read_game_release(c.body);
    // Success and failure are compared in one expression: the record's JSON text, or the failure's
    // message.
    EXPECT_EQ(release ? to_text(to_json(*release)) : release.failure().message, c.want);
  }
}

}  // namespace qv
