#include "platform/thread.h"

#include <pthread.h>

namespace qv::platform {

bool run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  const bool sized = pthread_attr_setstacksize(&attr, stack_bytes) == 0;
  pthread_t thread;
  const bool started =
      sized && pthread_create(
                   &thread, &attr,
                   [](void* p) -> void* {
                     (*static_cast<std::function<void()>*>(p))();
                     return nullptr;
                   },
                   &work) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace qv::platform
