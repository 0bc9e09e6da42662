// qv-reg — the registry tool of the Linux stand-in, in the syntax of the
// system's `reg` (see tools/reg_tool.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/reg_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return qv::platform::run_reg_tool(args, std::cin, std::cout, std::cerr);
}
