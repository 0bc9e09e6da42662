/*
 * Turns one request line into a HostRequest, and builds the answer line that carries the request's
 * id.
 */
#include "app/host_request.h"

#include <utility>

#include "app/dispatch.h"
#include "core/answer_line.h"

namespace qv {

std::optional<HostRequest> read_host_request(std::string_view line) {
  auto request = parse_json_noting_duplicates(line);
  if (!request || !request->value.is_object()) return std::nullopt;
  const auto cmd = request->value.find("cmd");
  if (cmd == request->value.end() || !cmd->is_string()) return std::nullopt;
  HostRequest out;
  // A missing id becomes JSON null through value's default before as_answer converts it. A line
  // that is not an object, or that has a missing or non-string cmd, yields nothing instead.
  out.id = as_answer(request->value.value("id", json()));
  out.cmd = cmd->get<std::string>();
  out.args = arguments_of(std::move(*request), "args");
  return out;
}

ordered_json host_answer_line(const ordered_json& id, const Answer& answer) {
  ordered_json line{{"id", id}};
  put_answer(line, answer);
  return line;
}

}  // namespace qv
