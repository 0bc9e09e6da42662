// update/progress.h — the payload of "qv://self-update". Pure; any thread.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace qv::update {

// The share of the package received so far, in percent: received / total,
// then times 100, in double precision and in that order, fraction kept
// (33.33333333333333 after one byte of three). The JSON writer prints it as
// the shortest decimal that reads back the same (core/json.h). `total` is
// not 0.
inline double received_percent(std::uint64_t received, std::uint64_t total) {
  if (total == 0) std::abort();
  return static_cast<double>(received) / static_cast<double>(total) * 100.0;
}

}  // namespace qv::update
