// platform/thread.h — a thread with a stack size of our choosing. Any thread.
#pragma once

#include <cstddef>
#include <functional>

namespace qv::platform {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it
// to end. False, without running `work`, when the thread cannot be created.
bool run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace qv::platform
