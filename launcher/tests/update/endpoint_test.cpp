/*
 * Checks expand_endpoint with version 1.0.16 over a table. {{current_version}} is filled in plain
 * form and in percent-encoded form with either hex case. {{target}}, {{arch}} and {{bundle_type}}
 * become windows, x86_64 and nsis. Unknown or unclosed names stay as they are, and a third brace
 * around a name survives as text.
 */
#include "update/endpoint.h"

#include <gtest/gtest.h>

namespace qv::update {

TEST(UpdateEndpoint, FillsTemplateValuesInPlainAndEncodedForm) {
  const struct {
    const char* endpoint;
    const char* want;
  } cases[] = {
      {"https://h/files/QV-GAME/updater.json?v={{current_version}}", "https://h/files/QV-GAME/updater.json?v=1.0.16"},
      {"https://h/u.json?v=%7B%7Bcurrent_version%7D%7D", "https://h/u.json?v=1.0.16"},
      {"https://h/u.json?v=%7b%7bcurrent_version%7d%7d", "https://h/u.json?v=1.0.16"},
      {"https://h/{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}", "https://h/windows/x86_64/nsis/1.0.16"},
      {"https://h/{{unknown}}/{{current_version", "https://h/{{unknown}}/{{current_version"},
      {"https://h/{{{current_version}}}", "https://h/{1.0.16}"},
      {"https://h/plain", "https://h/plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint);
    EXPECT_EQ(expand_endpoint(c.endpoint, "1.0.16"), c.want);
  }
}

}  // namespace qv::update
