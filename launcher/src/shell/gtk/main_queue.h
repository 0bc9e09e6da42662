// shell/gtk/main_queue.h — the one FIFO from any thread to the main thread.
// Answers and events both travel through it, so they reach the page in the
// order they were sent.
#pragma once

#include <functional>

namespace qv::shell {

// Runs `job` on the main thread, after every job posted before it. Any thread.
void post_to_main(std::function<void()> job);

}  // namespace qv::shell
