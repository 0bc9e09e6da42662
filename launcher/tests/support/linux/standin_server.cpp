#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/standin.h"

extern char** environ;

namespace qv::test {

std::string Standin::start_server(const std::filesystem::path& folder,
                                  const std::vector<std::filesystem::path>& files) {
  std::vector<std::string> args = {"python3", std::string(QV_SOURCE_DIR) + "/tests/standin/server.py",
                                   "--certs", (folder / "certs").string(), "--stdin-ends"};
  for (const auto& f : files) {
    args.push_back("--files");
    args.push_back(f.string());
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // in carries the child's standard input and out its standard output; the child closes the ends
  // the parent keeps.
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) give_up("stand-in", "no pipes");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ) != 0)
    give_up("stand-in", "python3 did not start");
  posix_spawn_file_actions_destroy(&actions);
  pid_ = pid;
  // With the parent's copies of the child's ends closed, the read below sees end of file if the
  // server exits.
  close(in[0]);
  close(out[1]);
  stdin_fd_ = in[1];

  // Reads one byte at a time up to the first newline or end of output; the newline is left out of
  // the answer.
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  return line;
}

void Standin::stop_server() {
  close(stdin_fd_);  // --stdin-ends: the server stops when its input closes
  int status = 0;
  waitpid(static_cast<pid_t>(pid_), &status, 0);
}

}  // namespace qv::test
