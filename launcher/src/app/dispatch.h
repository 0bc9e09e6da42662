// app/dispatch.h — the command handler: the page commands by name, as
// listed in the table COMMANDS in dispatch.cpp (the table is the list).
//
// A name is compared byte for byte. Commands answered at once run on the
// calling (main) thread and reply before dispatch_command returns; the task
// commands become detached tasks on the runtime, which read their arguments,
// run the body and reply from a runtime thread. Every handled call gets
// exactly one reply.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/host.h"

namespace qv {

using Reply = std::function<void(Answer)>;

// Where a command's body may reach beyond this process. Dispatch itself never
// reads it: the offline fuzzer (fuzz/host_request_fuzz.cpp) does, to run only
// the rows answered at once that reach neither a server nor the desktop, so a
// wrong Reach on such a row lets the fuzzer make requests or open windows.
enum class Reach {
  this_machine,     // the user's own files, registry and process list
  installed_games,  // also starts, ends or uninstalls the programs of games installed here
  server,           // the maker's servers (and, for the Discord sign-in, the browser)
  desktop,          // opens another program's window for the user (the file manager)
};

// How a command runs: answered at once on the calling thread, or as a task.
enum class Run { at_once, task };

struct CommandKind {
  Run run;
  Reach reach;
};

// The row of the table for `name`; nothing when the name is not a command.
std::optional<CommandKind> command_kind(std::string_view name);

struct CommandRow {
  std::string_view name;
  CommandKind kind;
};

// Every row of the table, in its order, for the tests that check the table.
std::vector<CommandRow> command_rows();

// The shell's own answer to a name outside the table.
Failure command_not_found(std::string_view name);

// `args` is the arguments object as parsed, with the members in which the
// caller's parser saw a key given twice. Returns false, and does nothing, when
// the name is not in the table.
bool dispatch_command(const CommandContext& ctx, std::string_view name, JsonWithDuplicates args, Reply reply);

// The arguments inside a parsed request: its member `member` (absent: an
// empty object) with the duplicates noted under it.
JsonWithDuplicates arguments_of(JsonWithDuplicates request, std::string_view member);

}  // namespace qv
