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
extern const CodeMapping LOWER_SINGLE[];
extern const std::size_t LOWER_SINGLE_COUNT;
extern const SpecialMapping LOWER_SPECIAL[];
extern const std::size_t LOWER_SPECIAL_COUNT;
extern const CodeRange CASED[];
extern const std::size_t CASED_COUNT;
extern const CodeRange CASE_IGNORABLE[];
extern const std::size_t CASE_IGNORABLE_COUNT;

}  // namespace qv::unicode
