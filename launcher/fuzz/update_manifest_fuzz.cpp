// The launcher's update manifest, and the versions it orders.
// Input: the manifest body; its first three lines are also read as versions.
#include <compare>

#include "fuzz_support.h"
#include "update/manifest.h"
#include "update/semver.h"
#include "update/verify.h"

namespace u = qv::update;

namespace {

// A version printed back reads as the same version and prints the same.
void check_round_trip(const u::SemVer& v) {
  const std::string text = u::to_text(v);
  const auto again = u::parse_semver(text);
  QV_FUZZ_CHECK(again && *again == v && u::to_text(*again) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = qv::fuzz::split_input(data, size, '\n', 4);
  std::optional<u::SemVer> versions[3];
  for (int i = 0; i < 3; ++i) {
    versions[i] = u::parse_semver(lines[i]);
    if (versions[i]) check_round_trip(*versions[i]);
  }
  // The order is total, antisymmetric, agrees with == and is transitive.
  for (const auto& a : versions) {
    if (!a) continue;
    QV_FUZZ_CHECK(u::compare(*a, *a) == std::strong_ordering::equal);
    for (const auto& b : versions) {
      if (!b) continue;
      const auto ab = u::compare(*a, *b);
      QV_FUZZ_CHECK(ab == (0 <=> u::compare(*b, *a)));
      QV_FUZZ_CHECK((ab == 0) == (*a == *b));
      for (const auto& c : versions)
        if (c && ab <= 0 && u::compare(*b, *c) <= 0) QV_FUZZ_CHECK(u::compare(*a, *c) <= 0);
    }
  }

  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto release = u::read_manifest(body);
  if (!release) return 0;
  check_round_trip(release->version);
  QV_FUZZ_CHECK(u::parse_semver(release->version_text) == release->version);
  QV_FUZZ_CHECK(u::signed_for_release(release->version_text, *release));
  return 0;
}
