#include "core/json.h"
#include "support/standin.h"
#include "support/test_env.h"

namespace qv::test {
namespace {

// A Linux path as Wine shows it: the whole file system is drive Z:.
std::string wine_path(const std::string& linux_path) {
  std::string out = "Z:" + linux_path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

}  // namespace

std::string Standin::start_server(const std::filesystem::path&, const std::vector<std::filesystem::path>& files) {
  // One server per run of the program, started before it (scripts/wine-run).
  const auto line = get_env("QV_STANDIN_LINE");
  if (!line) give_up("stand-in", "QV_STANDIN_LINE is not set (run the program through scripts/wine-run)");
  if (!files.empty()) give_up("stand-in", "a server started beside Wine serves no folders of the test");
  auto info = parse_json(*line);
  if (!info || !info->is_object()) give_up("stand-in", "QV_STANDIN_LINE is not its start line");
  const std::string address = "https://127.0.0.1:";
  const std::string name = "https://localhost:";
  for (const char* key : {"base", "api_base"}) {
    std::string value = info->value(key, "");
    if (value.rfind(address, 0) == 0) value = name + value.substr(address.size());
    (*info)[key] = value;
  }
  (*info)["ca_file"] = wine_path(info->value("ca_file", ""));
  return to_text(*info);
}

void Standin::stop_server() {}  // scripts/wine-run stops it after the run

}  // namespace qv::test
