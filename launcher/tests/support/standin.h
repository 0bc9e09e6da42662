// The stand-in of the maker's servers (tests/standin/server.py) as a child
// process of a C++ test: HTTPS on a free loopback port with a fresh test CA.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/http_client.h"
#include "core/json.h"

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

  const std::string& base() const { return base_; }          // "https://127.0.0.1:<port>"
  const std::string& api_base() const { return api_base_; }  // base() + "/api"
  const std::string& ca_file() const { return ca_file_; }
  int port() const { return port_; }

  // Scripts answers for the paths matching `path` (see tests/standin/standin.py):
  // fault("/api/qv/games", {{"cut_after", 5}}).
  void fault(const std::string& path, json what);
  // Every request received so far (method, path, query, headers, body, json).
  json requests();

 private:
  json control(const std::string& method, const std::string& path, const json& body);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::string base_, api_base_, ca_file_;
  int port_ = 0;
  std::unique_ptr<HttpClient> client_;
};

}  // namespace qv::test
