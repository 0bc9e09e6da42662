// platform/win32/win32_spawn.h — the one way this layer starts a program: from an
// absolute path, with a command line made by the quoting rule every C
// runtime splits back into the same arguments, and without inheriting any
// handle of ours (a game, installer or tool that kept the single-instance
// pipe or the host's protocol pipe open would break the next start, or
// write into the protocol). Any thread; does not wait.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/win32/wide.h"

namespace qv::platform::win32 {

struct SpawnRequest {
  std::wstring program;             // absolute
  std::vector<std::string> args;    // after the program, UTF-8
  std::wstring working_folder;      // "" keeps ours
  DWORD creation_flags = 0;         // e.g. CREATE_NO_WINDOW for system tools
  // Written after the quoted program as it stands, in the place of `args`,
  // for a program that splits its line by rules of its own (Explorer).
  std::optional<std::string> command_tail;
};

// What to start for `program` (absolute, UTF-8) with `args`, or with
// `raw_tail` as the line after it when given: the program itself and the
// arguments quoted by the C runtime's rule; for a batch file System32's
// cmd.exe, with the line that has it run exactly that file with exactly
// those arguments (core/command_line.h). Every start of this layer goes
// through it, the launcher update's installer through the shell too.
// Fails with CMD_CANNOT_PASS_SAFELY when cmd could not be handed the batch
// file unchanged: nothing else is started in its place.
struct ProgramStart {
  std::wstring program;
  std::string parameters;  // the line after the program, UTF-8
};
Result<ProgramStart> program_start(std::string_view program, const std::vector<std::string>& args,
                                   const std::optional<std::string>& raw_tail);

// The started process's handle (its thread handle is closed at once).
// Fails with the system's text; a path that is not absolute, or an argument
// that is not text, is refused before anything starts.
Result<Handle> spawn_program(const SpawnRequest& request);

// Waits for the process and answers its exit code.
Result<int> wait_for_exit(const Handle& process);

}  // namespace qv::platform::win32
