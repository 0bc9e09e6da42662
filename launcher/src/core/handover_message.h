// core/handover_message.h — what a later copy sends the running copy over
// the single-instance channel: its arguments and working folder, and how the
// running copy tells a whole message from a part or a refused one. Pure; any
// thread.
//
// On the wire: the body's length as four bytes (most significant first),
// then the working folder and each argument, each ended by a NUL byte. No
// argument of a process can hold a NUL, so nothing needs escaping.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct Handover {
  std::vector<std::string> args;  // the program path first
  std::string cwd;
  bool operator==(const Handover&) const = default;
};

// The largest body the running copy reads; a longer one is refused whole.
inline constexpr size_t MAX_HANDOVER_BODY = 256 * 1024;
inline constexpr size_t HANDOVER_HEADER = 4;

// The whole message. Arguments at the end that would take the body past the
// limit are left out, so an oversized command line still brings the window
// forward; a NUL inside a text ends that text.
std::string encode_handover(const Handover& handover);

// The body length announced by a header of HANDOVER_HEADER bytes; nothing
// when it is above the limit.
std::optional<size_t> handover_body_length(std::string_view header);

// The hand-over in a body: the working folder, then the arguments (none when
// the later copy was started without even a program path). Nothing when the
// body is not NUL-ended texts.
std::optional<Handover> decode_handover_body(std::string_view body);

// What the bytes read so far from a later copy amount to. Refused as soon as
// the header announces more than the limit, more arrives than it announced,
// or the whole body does not decode: the reader then drops the peer without
// an answer.
struct HandoverRead {
  enum class State { incomplete, whole, refused };
  State state = State::incomplete;
  Handover handover;  // when whole
};
HandoverRead read_handover(std::string_view received);

}  // namespace qv
