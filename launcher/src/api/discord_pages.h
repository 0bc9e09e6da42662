// api/discord_pages.h — what the Discord sign-in's loopback listener reads
// from the browser and writes back. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The reply to every request that is not the sign-in's callback.
inline constexpr std::string_view NOT_FOUND_REPLY =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Enough of a request has arrived to know its target: its first line is
// whole, or the most we read of one request (8192 bytes) is there.
inline constexpr size_t MAX_REQUEST_BYTES = 8192;
bool request_line_complete(std::string_view bytes);

// The request target of the first line of `bytes` (invalid UTF-8 read as
// U+FFFD; the line ends at the first line feed, one carriage return before
// it dropped; words split at runs of Unicode white space) when it begins
// with "/qv-callback?" (case-sensitive). Nothing for any other request, an
// empty one included.
std::optional<std::string> callback_target(std::string_view bytes);

// The text shown for a failure code that Discord's sign-in brought back
// (exact comparison; an unknown or empty code gets the generic text).
std::string discord_error_message(std::string_view code);

enum class LoginOutcome { success, failure };

// The whole HTTP reply with the result page. `message` goes into the page
// unescaped: callers pass only the fixed texts of discord_error_message.
std::string login_result_page(LoginOutcome outcome, std::string_view message);

}  // namespace qv
