// A stand-in for the launcher around the Windows single-instance channel,
// started by the tests as real processes, for the app id in %QV_PROBE_APP%.
// Its running copy appends one line per event to the file named by
// %QV_PROBE_LOG%:
//   ready <pid>                   once it listens
//   {"args":[...],"cwd":"..."}    for each hand-over
//   released <pid>                after a hand-over holding "--release"
// A later copy ends with status 0 and writes nothing; a copy that cannot use
// the channel ends with status 3. Built for the window subsystem, so it holds
// no console of the test's.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/handover_message.h"
#include "core/json.h"
#include "core/path_text.h"
#include "platform/instance_channel.h"
#include "platform/win32/wide.h"

namespace {

using qv::platform::win32::utf8_from_wide;

std::wstring environment(const wchar_t* name) {
  wchar_t value[4096];
  const DWORD n = ::GetEnvironmentVariableW(name, value, 4096);
  return n > 0 && n < 4096 ? std::wstring(value, n) : std::wstring();
}

void log_line(const std::string& line) {
  std::ofstream(std::filesystem::path(environment(L"QV_PROBE_LOG")), std::ios::app | std::ios::binary) << line << "\n" << std::flush;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int count = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (argv == nullptr) return 2;
  qv::Handover mine;
  for (int i = 0; i < count; ++i) mine.args.push_back(utf8_from_wide(argv[i]));
  mine.cwd = qv::utf8_from_path(std::filesystem::current_path());
  switch (qv::platform::claim_instance(utf8_from_wide(environment(L"QV_PROBE_APP")), qv::encode_handover(mine))) {
    case qv::platform::InstanceClaim::handed_over:
      return 0;
    case qv::platform::InstanceClaim::on_its_own:
      return 3;
    case qv::platform::InstanceClaim::running_copy:
      break;
  }
  qv::platform::listen_for_later_copies([](qv::Handover h) {
    log_line(qv::to_text(qv::ordered_json{{"args", h.args}, {"cwd", h.cwd}}));
    if (std::find(h.args.begin(), h.args.end(), "--release") != h.args.end()) {
      qv::platform::release_instance();
      log_line("released " + std::to_string(::GetCurrentProcessId()));
    }
  });
  log_line("ready " + std::to_string(::GetCurrentProcessId()));
  ::Sleep(INFINITE);
  return 0;
}
