// api/api_rules.h — the rules of talking to the maker's API, apart from any
// I/O: which paths may be requested, what a post sends, the failure objects
// the page reads as data, and what a reply means for the saved session.
// Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace qv {

enum class ApiMethod { post, get };

// A path the page may request: at least 4 bytes, begins with "/qv/", holds
// no ".." anywhere and no "%2e" (either case) before any "?"; a post's
// path also holds no "?" (no query strings in posts). Compared as bytes, so
// "/QV/" is refused. A control character or a
// "#" anywhere refuses it too: the address sent would not be the one
// checked (a NUL ends it for the HTTP library, a "#" starts a part that is
// never sent).
bool is_api_path(std::string_view path, ApiMethod method);

// The failure text of a refused path (English, unlike every other text).
inline constexpr std::string_view BAD_PATH = "bad path";

// ErrorReply: {"code", "message", "success": false}, keys in sorted order.
json error_reply(std::string_view code, std::string_view message);
// No reply could be had from the server.
json offline_reply();
// A post's reply could not be read as JSON.
json bad_response_reply();
// A sign-out that left the saved session on the disk ("SIGN_OUT_FAILED"):
// the next start would be signed in. `error` is the system's text.
json sign_out_failed_reply(std::string_view error);

// What a post sends: the page's body when it is an object, else an empty
// object; with `session`, its member "session" set to it (replacing the
// page's own).
json request_object(const std::optional<json>& body, const std::optional<std::string>& session);

// Takes the member "session" out of an object and gives it back when it is
// a text. A "session" of another type (null, a number) stays in the reply,
// and nothing is given back.
std::optional<std::string> remove_session_member(json& reply);

// True when the reply's "code" is exactly "NO_SESSION" or "BANNED": the
// server no longer accepts the session the request carried.
bool rejects_session(const json& reply);

// The path after which the saved session is given up, whatever the reply.
inline constexpr std::string_view LOGOUT_PATH = "/qv/logout";

}  // namespace qv
