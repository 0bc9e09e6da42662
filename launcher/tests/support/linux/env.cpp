/*
 * Environment helpers for tests on POSIX: an empty optional unsets the variable, an unset variable
 * reads back as nullopt, and running_under_wine always answers false.
 */
#include <stdlib.h>

#include "support/test_env.h"

namespace qv::test {

void set_env(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}

std::optional<std::string> get_env(const std::string& name) {
  const char* value = getenv(name.c_str());
  if (!value) return std::nullopt;
  return value;
}

bool running_under_wine() { return false; }

}  // namespace qv::test
