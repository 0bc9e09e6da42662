#include <string>

#include <gtest/gtest.h>

#include "platform/data_protection.h"

namespace qv::platform {
namespace {

TEST(DataProtectionTest, SealsForThisUserAndRefusesChangedBytes) {
  const std::string plain = "{\"session\":\"ไทย\"}" + std::string(600, 'x');
  const auto sealed = protect_for_user(plain);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->find("session"), std::string::npos);
  EXPECT_EQ(unprotect_for_user(*sealed), plain);
  EXPECT_EQ(unprotect_for_user(protect_for_user("").value()), "");
  // The payload lies at the end of the system's blob (Wine lets some header
  // bytes change unnoticed, Windows none): a changed byte there, a cut, or
  // bytes never sealed are refused.
  for (const std::size_t from_end : {std::size_t{1}, std::size_t{40}, std::size_t{300}}) {
    SCOPED_TRACE(from_end);
    std::string changed = *sealed;
    changed[changed.size() - from_end] ^= 0x01;
    EXPECT_FALSE(unprotect_for_user(changed));
  }
  EXPECT_FALSE(unprotect_for_user(sealed->substr(0, sealed->size() - 1)));
  EXPECT_FALSE(unprotect_for_user("QVDP1 not sealed at all"));
  EXPECT_FALSE(unprotect_for_user(""));
}

}  // namespace
}  // namespace qv::platform
