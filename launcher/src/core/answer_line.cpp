/*
 * Writes a command's result or failure text into an answer line.
 */
#include "core/answer_line.h"

namespace qv {

void put_answer(ordered_json& line, const Result<ordered_json>& answer) {
  if (answer) line["ok"] = *answer;
  else line["error"] = answer.failure().message;
}

}  // namespace qv
