// core/unicode_tables.h — the generated Unicode tables behind core/text.h.
// Pure data; any thread. The tables are in core/generated/unicode_tables.cpp,
// written by scripts/gen-unicode-tables.
#pragma once

#include <cstddef>

namespace qv::unicode {

struct CodeMapping {
  char32_t from;
  char32_t to;
};
struct SpecialMapping {
  char32_t from;
  char32_t to[3];
  unsigned length;
};
struct CodeRange {
  char32_t first;
  char32_t last;
};

// All sorted by code point.
extern const CodeMapping kLowerSingle[];
extern const std::size_t kLowerSingleCount;
extern const SpecialMapping kLowerSpecial[];
extern const std::size_t kLowerSpecialCount;
extern const CodeRange kCased[];
extern const std::size_t kCasedCount;
extern const CodeRange kCaseIgnorable[];
extern const std::size_t kCaseIgnorableCount;

}  // namespace qv::unicode
