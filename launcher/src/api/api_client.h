// api/api_client.h — requests to the maker's API server on HTTP_CLIENT, and
// the saved session they carry. Runtime tasks; the transfers themselves run
// on the blocking pool.
//
// A request's address is Settings::api_base followed by the path. Once the
// path is accepted the result is always a JSON value: the server's reply,
// or an ErrorReply ("OFFLINE", "BAD_RESPONSE"). Only a refused path fails,
// with "bad path"; nothing is then sent and the session file is untouched.
// No request or reply body is ever logged.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"
#include "core/settings.h"
#include "runtime/runtime.h"

namespace qv {

// One JSON post with the saved session added (30 s for the whole exchange,
// no redirects). OFFLINE when no reply head arrived; BAD_RESPONSE when the
// body is cut short, too large or not JSON (the status is never looked at).
// A text "session" in the reply is stored and taken out before the result
// is returned. The file is deleted after "/qv/logout" (whatever came back;
// a file that cannot be deleted makes the answer SIGN_OUT_FAILED instead),
// and when a request that carried the session is answered "NO_SESSION" or
// "BANNED" while the file still holds that session.
Task<Result<json>> api_call(const Settings& settings, std::string path, std::optional<json> body);

// One public GET (20 s), no session and no header of its own. Any failure,
// a cut body or one that is not JSON gives OFFLINE; the reply is returned
// unchanged ("session" included).
Task<Result<json>> api_get(const Settings& settings, std::string path);

}  // namespace qv
