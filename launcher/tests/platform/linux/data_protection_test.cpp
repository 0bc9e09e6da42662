/*
 * Checks on Linux that protect_for_user seals text so only the key file in the fixture's data
 * folder opens it. It also checks that unprotect_for_user answers nullopt for altered, cut or
 * never-sealed input. It answers nullopt too when the key or its folder is open to others, or when
 * a link or a FIFO stands in the key's place. Each test gets a fresh test::TestEnv through the
 * fixture, so both paths lie under that test's own root.
 */
#include "platform/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_env.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;

class DataProtectionTest : public ::testing::Test {
 protected:
  // Where the tests expect the key to live; the permission checks and the remove, chmod, symlink
  // and mkfifo steps all act on these two paths.
  fs::path key_folder() const { return env_.root() / "data" / "qv-user-protection"; }
  fs::path key_file() const { return key_folder() / "master.key"; }
  test::TestEnv env_;
};

TEST_F(DataProtectionTest, SealsForThisUserOnlyAndDetectsChanges) {
  const std::string plain = "{\"session\":\"ไทย\"}";
  const auto sealed = protect_for_user(plain);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->find("session"), std::string::npos);
  EXPECT_EQ(unprotect_for_user(*sealed), plain);
  // Comparing the two optionals compares the sealed strings, so the same plain text sealed twice
  // must give different bytes.
  EXPECT_NE(protect_for_user(plain), sealed) << "every seal has its own nonce";
  EXPECT_EQ(unprotect_for_user(*protect_for_user("")), "");

  // Masking with perms::all drops the set-uid, set-gid and sticky bits, so only the rwx bits are
  // compared: 0700 for the folder, 0600 for the key.
  EXPECT_EQ(fs::status(key_folder()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(key_file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // Flips bit 0x20 at offsets 0, 7, 14 and so on, so a change anywhere in the seal must be caught,
  // not only in its body.
  for (std::size_t i = 0; i < sealed->size(); i += 7) {
    SCOPED_TRACE(i);
    std::string changed = *sealed;
    changed[i] ^= 0x20;
    EXPECT_EQ(unprotect_for_user(changed), std::nullopt);
  }
  EXPECT_EQ(unprotect_for_user(sealed->substr(0, sealed->size() - 1)), std::nullopt);
  EXPECT_EQ(unprotect_for_user(plain), std::nullopt);
}

TEST_F(DataProtectionTest, AnotherUsersSealDoesNotOpen) {
  const auto sealed = protect_for_user("secret");
  ASSERT_TRUE(sealed);
  // Another user has another home, so another key.
  fs::remove(key_file());
  // With the key file gone, the old seal finds no key; the next protect call makes a fresh key,
  // and the old seal must still fail under it.
  EXPECT_EQ(unprotect_for_user(*sealed), std::nullopt);
  ASSERT_TRUE(protect_for_user("x"));
  EXPECT_EQ(unprotect_for_user(*sealed), std::nullopt);
}

TEST_F(DataProtectionTest, KeyOpenToOthersOrBehindALinkIsNotUsed) {
  const auto sealed = protect_for_user("secret");
  ASSERT_TRUE(sealed);
  ::chmod(key_file().c_str(), 0644);
  // Mode 0644 lets others read the key, so it is not used even though its bytes are unchanged.
  EXPECT_EQ(unprotect_for_user(*sealed), std::nullopt);

  // A link in the key's place is replaced, never followed nor written through.
  const fs::path elsewhere = env_.root() / "elsewhere.key";
  test::write_file(elsewhere, std::string(32, 'k'));
  fs::remove(key_file());
  fs::create_symlink(elsewhere, key_file());
  // The link points at 32 bytes of 'k', a well-formed key size, yet it must not be taken as the
  // key.
  EXPECT_EQ(unprotect_for_user(*sealed), std::nullopt);
  const auto resealed = protect_for_user("again");
  ASSERT_TRUE(resealed);
  EXPECT_EQ(unprotect_for_user(*resealed), "again");
  // Resealing put a regular file in the link's place, while the link's target still holds its 32
  // 'k' bytes.
  EXPECT_FALSE(fs::is_symlink(key_file()));
  EXPECT_EQ(test::read_file(elsewhere), std::string(32, 'k'));

  // A FIFO in the key's place is no key, and is not waited on.
  fs::remove(key_file());
  ASSERT_EQ(::mkfifo(key_file().c_str(), 0600), 0);
  // The FIFO has no writer; the call must return nullopt at once rather than block on the open.
  EXPECT_EQ(unprotect_for_user(*resealed), std::nullopt);

  // A key folder open to others protects nothing.
  ::chmod(key_folder().c_str(), 0755);
  EXPECT_EQ(unprotect_for_user(*resealed), std::nullopt);
  // With the folder at 0755, sealing is refused too, not only opening.
  EXPECT_EQ(protect_for_user("x"), std::nullopt);
}

}  // namespace
}  // namespace qv::platform
