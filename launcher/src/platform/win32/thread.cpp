#include "platform/thread.h"

#include <windows.h>

namespace qv::platform {

bool run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  // The size is the reservation, not the first commit, as on other systems.
  HANDLE thread = ::CreateThread(
      nullptr, stack_bytes,
      [](void* p) -> DWORD {
        (*static_cast<std::function<void()>*>(p))();
        return 0;
      },
      &work, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  return true;
}

}  // namespace qv::platform
