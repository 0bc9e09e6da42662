#include "platform/instance_channel.h"

#include <chrono>
#include <thread>

#include "platform/instance_channel_os.h"

namespace qv::platform {
namespace {

// How long a later copy keeps trying while the running copy starts or ends.
constexpr int CLAIM_ATTEMPTS = 200;
constexpr auto CLAIM_PAUSE = std::chrono::milliseconds(50);

}  // namespace

InstanceClaim claim_instance(std::string_view app_id, std::string_view message) {
  namespace os = instance_os;
  if (!os::open_channel(app_id)) return InstanceClaim::on_its_own;
  for (int attempt = 0; attempt < CLAIM_ATTEMPTS; ++attempt) {
    const os::Lock lock = os::try_to_lock();
    if (lock == os::Lock::ours) return InstanceClaim::running_copy;
    if (lock == os::Lock::unusable) break;
    // The lock is held: the running copy listens, or is still starting, or
    // is ending (then the lock comes free soon).
    if (os::hand_over(message) == os::Delivery::delivered) {
      os::close_channel();
      return InstanceClaim::handed_over;
    }
    std::this_thread::sleep_for(CLAIM_PAUSE);
  }
  os::close_channel();
  return InstanceClaim::on_its_own;
}

}  // namespace qv::platform
