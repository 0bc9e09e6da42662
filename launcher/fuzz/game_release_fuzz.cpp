// A game's release manifest as the page receives it, and the address it is
// fetched from. Input: the manifest body (also tried as a manifest address).
#include "core/json.h"
#include "fuzz_support.h"
#include "games/release.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  if (const auto release = qv::read_game_release(body)) {
    // The record the page reads is always writable, whatever bytes it holds.
    const std::string text = qv::to_text(qv::to_json(*release));
    QV_FUZZ_CHECK(qv::parse_json(text).has_value());
    QV_FUZZ_CHECK(!release->version.starts_with('v'));
  }
  if (const auto url = qv::release_request_url(body, 1765000000)) {
    QV_FUZZ_CHECK(url->starts_with(body) && url->starts_with("https://"));
    QV_FUZZ_CHECK(url->ends_with("t=1765000000"));
  }
  return 0;
}
