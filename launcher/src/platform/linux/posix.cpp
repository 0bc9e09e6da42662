#include "platform/linux/posix.h"

#include <cstring>

namespace qv::platform::posix {

std::string error_text(int error) {
  char buffer[256];
  // The GNU form: answers either the buffer or a fixed text of its own.
  return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace qv::platform::posix
