/*
 * Checks text against the RFC 3339 date-time form by moving one cursor, `at`, from left to right.
 * digits reads fixed-width numbers, and take accepts one expected character; each moves the cursor
 * only when it succeeds. The month is checked before the day is read, so days_in_month only ever
 * sees months 1 to 12.
 */
#include "core/rfc3339.h"

#include <optional>

namespace qv {
namespace {

// Reads `width` digits at `at`, moving past them.
std::optional<int> digits(std::string_view s, size_t& at, size_t width) {
  // The length is checked before any byte is read, so a short string ends the parse instead of
  // reading past its end.
  if (at + width > s.size()) return std::nullopt;
  int value = 0;
  for (size_t i = 0; i < width; ++i) {
    const char c = s[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += width;
  return value;
}

bool take(std::string_view s, size_t& at, char a, char b = '\0') {
  // With b left at '\0' only `a` matches; a second character lets either one through, as with "T"
  // or "t".
  if (at >= s.size() || (s[at] != a && (b == '\0' || s[at] != b))) return false;
  ++at;
  return true;
}

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2024 and 2000 are leap years and 1900 is not, so "1900-02-29" is refused.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view s) {
  size_t at = 0;
  const auto year = digits(s, at, 4);
  if (!year || !take(s, at, '-')) return false;
  const auto month = digits(s, at, 2);
  if (!month || *month < 1 || *month > 12 || !take(s, at, '-')) return false;
  const auto day = digits(s, at, 2);
  if (!day || *day < 1 || *day > days_in_month(*year, *month)) return false;
  if (!take(s, at, 'T', 't')) return false;
  const auto hour = digits(s, at, 2);
  if (!hour || *hour > 23 || !take(s, at, ':')) return false;
  const auto minute = digits(s, at, 2);
  if (!minute || *minute > 59 || !take(s, at, ':')) return false;
  const auto second = digits(s, at, 2);
  if (!second || *second > 60) return false;
  // A fraction is optional, but once "." is taken it needs at least one digit, with no upper limit
  // on how many.
  if (take(s, at, '.')) {
    const size_t first = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == first) return false;
  }
  // After "Z" or "z" nothing may follow; otherwise a sign and an hh:mm offset must end the text.
  if (take(s, at, 'Z', 'z')) return at == s.size();
  if (!take(s, at, '+', '-')) return false;
  const auto off_hour = digits(s, at, 2);
  if (!off_hour || *off_hour > 23 || !take(s, at, ':')) return false;
  const auto off_minute = digits(s, at, 2);
  return off_minute && *off_minute <= 59 && at == s.size();
}

}  // namespace qv
