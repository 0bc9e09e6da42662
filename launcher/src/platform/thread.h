// platform/thread.h — threads made without exceptions: a failure to create
// one (a process limit) is an answer, never an exception that ends the
// process. Any thread.
#pragma once

#include <cstddef>
#include <functional>

#include "core/result.h"

namespace qv::platform {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it
// to end. False, without running `work`, when the thread cannot be created.
bool run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

// Runs `work` on a new detached thread with the system's default stack.
// Fails with the system's text, without running `work`, when the thread
// cannot be created.
Result<Unit> start_detached_thread(std::function<void()> work);

}  // namespace qv::platform
