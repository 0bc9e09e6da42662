/*
 * Does the platform-independent part of Standin. The constructor takes the JSON start line from
 * start_server, keeps its port, base address and CA file, and builds one HttpClient that trusts
 * that CA. fault and requests both go through control to the server's /__control/ routes, and the
 * destructor calls stop_server.
 */
#include "support/standin.h"

#include <cstdio>
#include <cstdlib>

namespace qv::test {

// Aborts rather than failing one test, so the whole program ends after both texts reach standard
// error.
void give_up(const char* what, const char* why) {
  std::fprintf(stderr, "%s: %s\n", what, why);
  std::abort();
}

Standin::Standin(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& files) {
  auto info = parse_json(start_server(folder, files));
  if (!info || !info->is_object()) give_up("stand-in", "no start line");
  port_ = info->value("port", 0);
  base_ = info->value("base", "");
  ca_file_ = info->value("ca_file", "");
  HttpOptions options;
  options.ca_file = ca_file_;
  client_ = std::make_unique<HttpClient>(options);
}

Standin::~Standin() { stop_server(); }

json Standin::control(const std::string& method, const std::string& path, const json& body) {
  HttpRequest request;
  // Any method other than "POST" is sent as GET, with the JSON body still attached.
  request.method = method == "POST" ? HttpMethod::post : HttpMethod::get;
  request.url = base_ + path;
  request.body = to_text(body);
  request.time_limit = std::chrono::seconds(30);
  auto response = client_->perform(request);
  // An unanswered control call aborts too, because later checks would read a server state that was
  // never set.
  if (!response.complete()) give_up("stand-in", "the control route did not answer");
  return parse_json(response.body).value_or(json());
}

void Standin::fault(const std::string& path, json what) {
  // The path is written into the object last, so it replaces any "path" key the caller put there.
  what["path"] = path;
  control("POST", "/__control/fault", what);
}

json Standin::requests() { return control("GET", "/__control/requests", json::object()); }

}  // namespace qv::test
