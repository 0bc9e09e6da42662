// platform/this_process.h — this process itself: the arguments it was
// started with, and ending it at once. Any thread. Other processes are
// started and ended through platform/process.h.
#pragma once

#include <string>
#include <vector>

namespace qv::platform {

// The launcher's own command-line arguments, without the program path.
std::vector<std::string> own_arguments();

// Ends this process at once with `status`, after flushing standard output
// and standard error.
[[noreturn]] void end_this_process(int status);

}  // namespace qv::platform
