#include "platform/memory.h"

namespace qv::platform {

// Windows has no request that backs fresh private pages without touching
// them (VirtualLock would, but only within the working set's small minimum):
// the writes fault them in as they come.
bool prepare_for_writing(const char*, std::size_t) { return false; }

}  // namespace qv::platform
