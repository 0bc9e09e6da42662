// platform/linux/posix.h — what the Linux layer's files share: a descriptor
// closed when it goes out of scope, and the system's text for an error
// number, the texts the page may see. Any thread.
#pragma once

#include <unistd.h>

#include <string>

namespace qv::platform::posix {

// A descriptor closed when it goes out of scope; -1 holds none.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The system's description of an error number. Safe on every thread, which
// strerror is not (it may share one buffer).
std::string error_text(int error);

}  // namespace qv::platform::posix
