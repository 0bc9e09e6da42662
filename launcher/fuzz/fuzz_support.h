// What the fuzz harnesses share: cutting one input into pieces, and a
// property check that fails loudly. Each harness is both a libFuzzer target
// and, with replay_main.cpp, a plain program that replays its seed corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace qv::fuzz {

// The input cut at the first `pieces - 1` occurrences of `separator`; the last
// piece holds the rest. Always exactly `pieces` pieces (missing ones empty),
// so a harness can index them without checks.
inline std::vector<std::string_view> split_input(const std::uint8_t* data, std::size_t size, char separator,
                                                 std::size_t pieces) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> out;
  while (out.size() + 1 < pieces) {
    const std::size_t at = rest.find(separator);
    if (at == std::string_view::npos) break;
    out.push_back(rest.substr(0, at));
    rest.remove_prefix(at + 1);
  }
  out.push_back(rest);
  out.resize(pieces);
  return out;
}

// A property that must hold for every input: abort, so the fuzzer keeps the
// input and the replay fails.
#define QV_FUZZ_CHECK(condition)                                                   \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                \
    }                                                                              \
  } while (0)

}  // namespace qv::fuzz
