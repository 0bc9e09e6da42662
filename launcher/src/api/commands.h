// api/commands.h — the page commands of the server API client and the
// Discord sign-in. Task commands run on the runtime, several at once; the
// others on the main thread and never wait. None emits an event.
//
// A server's refusal, no reply ("OFFLINE") and an unreadable reply
// ("BAD_RESPONSE") are answered as ErrorReply objects (api/api_rules.h), not
// as failures: the page reads them as data. The session never reaches the
// page: it is kept in the saved-session file (api/saved_session.h).
#pragma once

#include <optional>
#include <string>

#include "runtime/host.h"
#include "runtime/runtime.h"

namespace qv {

// Task. Posts `body` (an object; anything else posts {}) with the saved
// session to the API path, keeps a new session the reply brings and answers
// the reply without it. Fails only with "bad path" (not "/qv/…", or holding
// ".." or "?"), before any request.
Task<Answer> qv_api(const CommandContext& ctx, std::string path, std::optional<json> body);

// Task. A public GET of the API path, without the session (a query is
// allowed); the reply as read, or an ErrorReply. Fails only with "bad path".
Task<Answer> qv_get(const CommandContext& ctx, std::string path);

// Main thread, file work there. true when a valid saved session exists; a
// session file whose signature does not match is deleted. Never fails.
Answer qv_has_session(const CommandContext& ctx);

// Task. Signs in through the browser: a loopback listener, the start call,
// the browser opened, up to 300 s for its callback, the window brought
// forward, then the finish call's reply. Ends with the ErrorReply
// "CANCELLED" when qv_discord_cancel or a newer sign-in ends it, "TIMEOUT"
// after 300 s, "DISCORD_FAILED" or the callback's own code. Fails with
// "เปิดช่องรับผลการเข้าสู่ระบบไม่ได้: <error>", "เปิดเบราว์เซอร์ไม่ได้: <error>",
// the system's text when the bound port cannot be read, or the pool's own
// text. (libsodium's random source cannot fail, so no "OS Error" text.)
Task<Answer> qv_discord_login(const CommandContext& ctx);

// Main thread. Ends the sign-in that is waiting, if any (DISCORD_CANCEL);
// answers null and never fails.
Answer qv_discord_cancel(const CommandContext& ctx);

}  // namespace qv
