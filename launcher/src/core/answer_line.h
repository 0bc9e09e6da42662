// core/answer_line.h — how a command's answer is written for its caller, the
// page's bridge and the headless host alike: {"ok": <result>} or
// {"error": "<text>"}. Pure; any thread.
#pragma once

#include "core/json.h"
#include "core/result.h"

namespace qv {

// Adds "ok" with the result, or "error" with the failure's text, after the
// members `line` already holds (an object or null).
void put_answer(ordered_json& line, const Result<ordered_json>& answer);

}  // namespace qv
