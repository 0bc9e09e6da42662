/*
 * Frames a handover (working folder and arguments) as a fixed-size big-endian length header
 * followed by a body of NUL-terminated texts, the folder first. `read_handover` takes the bytes
 * received so far, reports them incomplete until the header and announced body have arrived, and
 * otherwise returns the decoded handover or a refusal.
 */
#include "core/handover_message.h"

namespace qv {
namespace {

// Cuts each text at its first NUL, so an embedded NUL cannot add a field.
std::string_view up_to_nul(const std::string& text) { return std::string_view(text.c_str()); }

}  // namespace

std::string encode_handover(const Handover& handover) {
  std::string body;
  body += up_to_nul(handover.cwd);
  body += '\0';
  for (const auto& arg : handover.args) {
    const std::string_view text = up_to_nul(arg);
    // Arguments that would push the body past the limit are dropped, along with every argument
    // after them.
    if (body.size() + text.size() + 1 > MAX_HANDOVER_BODY) break;
    body += text;
    body += '\0';
  }
  std::string message(HANDOVER_HEADER, '\0');
  for (size_t i = 0; i < HANDOVER_HEADER; ++i)
    message[i] = static_cast<char>((body.size() >> (8 * (HANDOVER_HEADER - 1 - i))) & 0xFF);
  return message + body;
}

std::optional<size_t> handover_body_length(std::string_view header) {
  if (header.size() != HANDOVER_HEADER) return std::nullopt;
  size_t length = 0;
  for (char c : header) length = (length << 8) | static_cast<unsigned char>(c);
  if (length > MAX_HANDOVER_BODY) return std::nullopt;
  return length;
}

std::optional<Handover> decode_handover_body(std::string_view body) {
  // The last byte must be a NUL, so each find below stops inside the body. Example: "dir\0a\0"
  // gives the folder "dir" and the arguments {"a"}.
  if (body.empty() || body.back() != '\0') return std::nullopt;
  std::vector<std::string> texts;
  for (size_t start = 0; start < body.size();) {
    const size_t end = body.find('\0', start);
    texts.emplace_back(body.substr(start, end - start));
    start = end + 1;
  }
  Handover handover;
  // A non-empty body always yields at least one text, so front() exists.
  handover.cwd = std::move(texts.front());
  handover.args.assign(std::make_move_iterator(texts.begin() + 1), std::make_move_iterator(texts.end()));
  return handover;
}

HandoverRead read_handover(std::string_view received) {
  using State = HandoverRead::State;
  // Too few bytes for the header returns the default state, meaning wait for more.
  if (received.size() < HANDOVER_HEADER) return {};
  const auto length = handover_body_length(received.substr(0, HANDOVER_HEADER));
  // More bytes than the header announces is refused rather than cut, just like an oversized
  // length.
  if (!length || received.size() > HANDOVER_HEADER + *length) return {State::refused, {}};
  if (received.size() < HANDOVER_HEADER + *length) return {};
  auto handover = decode_handover_body(received.substr(HANDOVER_HEADER));
  if (!handover) return {State::refused, {}};
  return {State::whole, std::move(*handover)};
}

}  // namespace qv
