// What reaches the launcher from this machine rather than from a server: a
// later copy's hand-over on the single-instance channel, a browser's request
// on the Discord sign-in's loopback listener, and the saved session's clear
// text. Input: read as each of the three.
#include "api/discord_pages.h"
#include "api/saved_session.h"
#include "fuzz_support.h"
#include "core/handover_message.h"

namespace s = qv;

namespace {

constexpr std::string_view SIGNING_KEY = "QVGM-SESSION-SIGNING-KEY1";

void check_handover(std::string_view bytes) {
  if (bytes.size() < s::HANDOVER_HEADER) return;
  const auto length = s::handover_body_length(bytes.substr(0, s::HANDOVER_HEADER));
  if (length) QV_FUZZ_CHECK(*length <= s::MAX_HANDOVER_BODY);
  const auto handover = s::decode_handover_body(bytes.substr(s::HANDOVER_HEADER));
  if (!handover) return;
  // What was read is sent again the same way, within the limit.
  const std::string message = s::encode_handover(*handover);
  const auto again_length = s::handover_body_length(std::string_view(message).substr(0, s::HANDOVER_HEADER));
  QV_FUZZ_CHECK(again_length && *again_length == message.size() - s::HANDOVER_HEADER);
  if (bytes.size() - s::HANDOVER_HEADER <= s::MAX_HANDOVER_BODY)
    QV_FUZZ_CHECK(s::decode_handover_body(std::string_view(message).substr(s::HANDOVER_HEADER)) == handover);
}

void check_session(std::string_view text) {
  const auto saved = qv::parse_saved_session(text);
  if (!saved) return;
  (void)qv::has_valid_signature(SIGNING_KEY, *saved);
  // The file this launcher would write for that session reads back as it, signed.
  const auto written = qv::parse_saved_session(qv::saved_session_text(SIGNING_KEY, saved->session));
  QV_FUZZ_CHECK(written && written->session == saved->session && qv::has_valid_signature(SIGNING_KEY, *written));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_handover(bytes);
  (void)qv::request_line_complete(bytes);
  if (const auto target = qv::callback_target(bytes)) QV_FUZZ_CHECK(target->starts_with("/qv-callback?"));
  check_session(bytes);
  return 0;
}
