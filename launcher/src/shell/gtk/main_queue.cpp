#include "shell/gtk/main_queue.h"

#include <glib.h>

#include <deque>
#include <mutex>
#include <utility>

namespace qv::shell {
namespace {

struct Queue {
  std::mutex mutex;
  std::deque<std::function<void()>> jobs;
  bool drain_scheduled = false;
};

Queue& queue() {
  static Queue* q = new Queue;  // never destroyed: workers may post until _exit
  return *q;
}

gboolean drain(gpointer) {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue().mutex);
    batch.swap(queue().jobs);
    queue().drain_scheduled = false;
  }
  // Jobs posted while this batch runs schedule the next drain, which the
  // main loop runs only after this one returns: order holds.
  for (auto& job : batch) job();
  return G_SOURCE_REMOVE;
}

}  // namespace

void post_to_main(std::function<void()> job) {
  bool schedule = false;
  {
    std::lock_guard lock(queue().mutex);
    queue().jobs.push_back(std::move(job));
    schedule = !std::exchange(queue().drain_scheduled, true);
  }
  if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
}

}  // namespace qv::shell
