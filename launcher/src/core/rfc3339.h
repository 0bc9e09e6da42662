// core/rfc3339.h — dates and times in RFC 3339 form. Pure; any thread.
#pragma once

#include <string_view>

namespace qv {

// True for exactly one RFC 3339 date-time: "2026-12-15T10:08:53Z",
// "2026-12-15t10:08:53.25+07:00". The date must exist (leap years counted),
// hours 00-23, minutes 00-59, seconds 00-60 (a leap second), the offset "Z"
// or ±hh:mm within a day. A space in place of "T", a missing offset or
// anything around the text is refused.
bool is_rfc3339_date_time(std::string_view text);

}  // namespace qv
