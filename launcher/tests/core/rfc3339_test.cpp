/*
 * Checks is_rfc3339_date_time on full date-times: a date, "T", a time with an optional fraction,
 * and a required "Z" or hh:mm offset.
 */
#include "core/rfc3339.h"

#include <gtest/gtest.h>

namespace qv {

TEST(Rfc3339, AcceptsDateTimesWithOffsetAndRefusesTheRest) {
  // Leap days follow the Gregorian rule, so 2000 and 2024 pass but 1900 and 2026 fail. Second 60
  // passes, 61 does not, and lower-case "t" and "z" are accepted. A fraction needs digits, an
  // offset needs a colon and hours below 24, and nothing may follow.
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"2026-12-15T10:08:53Z", true},
      {"2026-12-15t10:08:53z", true},
      {"2026-12-15T10:08:53.123456789+07:00", true},
      {"2026-12-15T23:59:60-00:30", true},
      {"2024-02-29T00:00:00Z", true},
      {"2000-02-29T00:00:00Z", true},
      {"1900-02-29T00:00:00Z", false},
      {"2026-02-29T00:00:00Z", false},
      {"2026-04-31T00:00:00Z", false},
      {"2026-13-01T00:00:00Z", false},
      {"2026-00-01T00:00:00Z", false},
      {"2026-12-15T24:00:00Z", false},
      {"2026-12-15T10:60:00Z", false},
      {"2026-12-15T10:00:61Z", false},
      {"2026-12-15T10:08:53", false},
      {"2026-12-15 10:08:53Z", false},
      {"2026-12-15T10:08:53.Z", false},
      {"2026-12-15T10:08:53+0700", false},
      {"2026-12-15T10:08:53+24:00", false},
      {"2026-12-15T10:08Z", false},
      {"2026-12-15", false},
      {"2026-12-15T10:08:53Z ", false},
      {"26-12-15T10:08:53Z", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_rfc3339_date_time(c.text), c.valid);
  }
}

}  // namespace qv
