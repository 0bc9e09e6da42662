// The stand-in of the maker's servers (tests/standin/server.py) for a C++
// test: HTTPS on a free loopback port with a fresh test CA.
//
// On Linux the test starts it as a child process. A Windows test program
// under Wine cannot (a Linux program started from Wine has no exit status
// and no pipes to us), so scripts/wine-run starts one on the Linux side for
// each run of a program that uses it and hands over its start line in
// QV_STANDIN_LINE; there it serves no extra folders, and it is reached as
// "localhost", the name its certificate holds beside the address.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/json.h"
#include "net/http_client.h"

namespace qv::test {

class Standin {
 public:
  // Starts the server with its certificates in `folder` (made there) and the
  // extra folders served under /files/. Aborts the test program when it
  // cannot start: no test can run without it.
  explicit Standin(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& files = {});
  ~Standin();
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  const std::string& base() const { return base_; }          // "https://127.0.0.1:<port>" (Wine: localhost)
  const std::string& ca_file() const { return ca_file_; }
  int port() const { return port_; }

  // Scripts answers for the paths matching `path` (see tests/standin/standin.py):
  // fault("/api/qv/games", {{"cut_after", 5}}).
  void fault(const std::string& path, json what);
  // Every request received so far (method, path, query, headers, body, json).
  json requests();

 private:
  // The system's part: starts (or finds) the server and answers its start
  // line; stops it again.
  std::string start_server(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& files);
  void stop_server();
  json control(const std::string& method, const std::string& path, const json& body);

  long pid_ = -1;
  int stdin_fd_ = -1;
  std::string base_, ca_file_;
  int port_ = 0;
  std::unique_ptr<HttpClient> client_;
};

// Ends the test program: a fixture it cannot do without is missing.
[[noreturn]] void give_up(const char* what, const char* why);

}  // namespace qv::test
