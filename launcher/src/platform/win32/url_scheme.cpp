#include "platform/url_scheme.h"

#include <string>
#include <vector>

#include "platform/run_program.h"
#include "platform/win32/wide.h"

namespace qv::platform {

using namespace win32;

void register_url_scheme_handler(const std::filesystem::path& exe) {
  const auto text = utf8_from_wide_strict(exe.native());
  if (!text || text->empty()) return;
  // By its System32 path: a "reg" found on the search path may be a namesake.
  const std::string reg = utf8_from_wide(system_file(L"reg.exe"));
  const std::string key = "HKCU\\Software\\Classes\\qvgame";
  const std::string quoted = "\"" + *text + "\"";
  const std::vector<std::vector<std::string>> runs = {
      {reg, "add", key, "/ve", "/d", "URL:QV-GAME", "/f"},
      {reg, "add", key, "/v", "URL Protocol", "/d", "", "/f"},
      {reg, "add", key + "\\DefaultIcon", "/ve", "/d", quoted + ",0", "/f"},
      {reg, "add", key + "\\shell\\open\\command", "/ve", "/d", quoted + " \"%1\"", "/f"},
  };
  // Each run's outcome is ignored; the next follows in any case.
  for (const auto& argv : runs) (void)run_quietly_and_wait(argv);
}

}  // namespace qv::platform
