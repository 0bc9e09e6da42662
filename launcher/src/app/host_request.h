// app/host_request.h — the headless command host's lines: one JSON request
// per line in, one JSON line per answer out. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "runtime/host.h"

namespace qv {

// The answer the host writes, with a null id, for a line it cannot read.
inline constexpr std::string_view NOT_A_REQUEST = "qv-host: not a request";

struct HostRequest {
  ordered_json id;  // the request's "id" as given; null when absent
  std::string cmd;
  JsonWithDuplicates args;  // its "args" member; absent: an empty object
};

// A line {"id":…,"cmd":"<name>","args":{…}}; nothing when it is not a JSON
// object with a text "cmd".
std::optional<HostRequest> read_host_request(std::string_view line);

// {"id":<id>} followed by the answer as core/answer_line.h writes it.
ordered_json host_answer_line(const ordered_json& id, const Answer& answer);

}  // namespace qv
