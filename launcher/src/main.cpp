// The launcher's entry point.
#include <cstdio>

#include "app/startup.h"

int main() {
  qv::prepare_process();
  std::fprintf(stderr, "error while running QV-GAME: the window is not built yet\n");
  return 1;
}
