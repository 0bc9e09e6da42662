#include "support/standin.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "api/http_client.h"

extern char** environ;

namespace qv::test {
namespace {

[[noreturn]] void give_up(const char* why) {
  std::fprintf(stderr, "stand-in: %s\n", why);
  std::abort();
}


}  // namespace

Standin::Standin(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& files) {
  std::vector<std::string> args = {"python3", std::string(QV_SOURCE_DIR) + "/tests/standin/server.py",
                                   "--certs", (folder / "certs").string(), "--stdin-ends"};
  for (const auto& f : files) {
    args.push_back("--files");
    args.push_back(f.string());
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) give_up("no pipes");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) give_up("python3 did not start");
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  stdin_fd_ = in[1];

  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  auto info = parse_json(line);
  if (!info || !info->is_object()) give_up("no start line");
  port_ = info->value("port", 0);
  base_ = info->value("base", "");
  api_base_ = info->value("api_base", "");
  ca_file_ = info->value("ca_file", "");
  HttpOptions options;
  options.ca_file = ca_file_;
  client_ = std::make_unique<HttpClient>(options);
}

Standin::~Standin() {
  close(stdin_fd_);  // --stdin-ends: the server stops when its input closes
  int status = 0;
  waitpid(pid_, &status, 0);
}

json Standin::control(const std::string& method, const std::string& path, const json& body) {
  HttpRequest request;
  request.method = method == "POST" ? HttpMethod::post : HttpMethod::get;
  request.url = base_ + path;
  request.body = to_text(body);
  request.time_limit = std::chrono::seconds(30);
  auto response = client_->perform(request);
  if (!response.complete()) give_up("the control route did not answer");
  return parse_json(response.body).value_or(json());
}

void Standin::fault(const std::string& path, json what) {
  what["path"] = path;
  control("POST", "/__control/fault", what);
}

json Standin::requests() { return control("GET", "/__control/requests", json::object()); }

}  // namespace qv::test
