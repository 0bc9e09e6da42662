// Deep links as the desktop hands them over on the command line, and the
// query values inside them. Input: up to four arguments separated by NUL
// (no argument can hold one); the whole input is also read as a query whose
// key is the first argument.
#include <string>
#include <vector>

#include "app/deep_link.h"
#include "core/json.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto pieces = qv::fuzz::split_input(data, size, '\0', 4);
  std::vector<std::string> args{"/opt/qv-game/qv-game"};
  for (const auto piece : pieces) args.emplace_back(piece);

  if (const auto link = qv::parse_link(args)) {
    QV_FUZZ_CHECK(link->game.size() >= 2 && link->game.size() <= 50);
    for (const char c : link->game) QV_FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
    QV_FUZZ_CHECK(qv::to_text(qv::to_json(*link)) == R"({"action":"open","game":")" + link->game + "\"}");
  }

  const std::string_view query(reinterpret_cast<const char*>(data), size);
  if (const auto value = qv::query_value(query, pieces[0])) {
    // A value is the rest of a piece after its key and "=": never an "&".
    QV_FUZZ_CHECK(value->find('&') == std::string::npos);
    QV_FUZZ_CHECK(query.find(std::string(pieces[0]) + "=" + *value) != std::string_view::npos);
  }
  return 0;
}
