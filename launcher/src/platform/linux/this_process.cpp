#include "platform/this_process.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace qv::platform {

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> out;
  size_t start = 0;
  bool first = true;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    if (!first) out.push_back(all.substr(start, end - start));
    first = false;
    start = end + 1;
  }
  return out;
}

void end_this_process(int status) {
  // Only the output streams: flushing all would wait for the lock of a
  // standard input that another thread is blocked reading.
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}

}  // namespace qv::platform
