#include "platform/thread.h"

#include <windows.h>

#include <memory>

#include "platform/win32/wide.h"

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

Result<Unit> start_detached_thread(std::function<void()> work) {
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  HANDLE thread = ::CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        std::unique_ptr<std::function<void()>> taken(static_cast<std::function<void()>*>(p));
        (*taken)();
        return 0;
      },
      owned.get(), 0, nullptr);
  if (thread == nullptr) return fail(win32::last_error_text());
  owned.release();  // the thread owns it now
  // Nobody waits for it: the handle is not needed to let it run.
  ::CloseHandle(thread);
  return Unit{};
}

}  // namespace qv::platform
