// A stand-in for the launcher around the single-instance channel, started by
// the tests as real processes. Its running copy appends one line per event
// to the file named by $QV_PROBE_LOG:
//   ready <pid>                         once it listens
//   {"args":[...],"cwd":"..."}          for each hand-over
//   released <pid>                      after a hand-over holding "--release"
//   successor <pid>                     after a hand-over holding "--successor",
//                                       which starts a copy of the probe as an
//                                       updated launcher's installer would
//   kept <pid>                          after a hand-over holding
//                                       "--failing-successor", whose start fails
// A later copy ends with status 0 and writes nothing; a copy that cannot use
// the channel ends with status 3.
#include <glib.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/json.h"
#include "shell/single_instance.h"

extern char** environ;

namespace {

void log_line(const std::string& line) {
  const char* path = std::getenv("QV_PROBE_LOG");
  if (path == nullptr) return;
  std::ofstream(path, std::ios::app) << line << "\n" << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
  switch (qv::shell::claim_single_instance("qv-probe", {argv, argv + argc})) {
    case qv::shell::InstanceClaim::handed_over:
      _exit(0);
    case qv::shell::InstanceClaim::on_its_own:
      _exit(3);
    case qv::shell::InstanceClaim::running_copy:
      break;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  qv::shell::listen_for_later_copies([](qv::shell::Handover h) {
    log_line(qv::to_text(qv::ordered_json{{"args", h.args}, {"cwd", h.cwd}}));
    const auto holds = [&](const char* arg) { return std::find(h.args.begin(), h.args.end(), arg) != h.args.end(); };
    if (holds("--release")) {
      qv::shell::release_single_instance();
      log_line("released " + std::to_string(getpid()));
    }
    if (holds("--successor")) {
      auto started = qv::shell::hand_over_to_successor([]() -> qv::Result<qv::Unit> {
        char* again[] = {const_cast<char*>("/proc/self/exe"), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, again, environ) != 0) return qv::fail("spawn");
        return qv::Unit{};
      });
      if (started) log_line("successor " + std::to_string(getpid()));
    }
    if (holds("--failing-successor")) {
      auto started = qv::shell::hand_over_to_successor([]() -> qv::Result<qv::Unit> { return qv::fail("no"); });
      if (!started) log_line("kept " + std::to_string(getpid()));
    }
  });
  log_line("ready " + std::to_string(getpid()));
  g_main_loop_run(loop);
  _exit(0);
}
