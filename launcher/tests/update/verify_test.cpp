/*
 * Tests verify_package against signatures made by the minisign tool inside a temporary
 * environment. Helpers sign a small package with a chosen secret key and trusted comment, base64
 * the .minisig file, and build a Release announcing a version. verify_whole then hashes the exact
 * package bytes and passes that digest with them. One test covers how the trusted comment's
 * version item must match the announced version. The other covers altered bytes, a foreign key and
 * inputs that are not base64.
 */
#include "update/verify.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "core/minisign.h"
#include "support/minisign_keys.h"
#include "support/test_env.h"

namespace qv::update {

namespace {

std::string base64(const std::string& text) {
  // sodium_base64_encoded_len counts a terminating NUL, so the buffer is one byte longer than the
  // encoded text, and that byte is dropped afterwards.
  std::string out(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// The base64 of the minisign signature file made for `content` with
// `secret_key` and this trusted comment.
std::string sign(const test::TestEnv& env, const std::string& content, const std::filesystem::path& secret_key,
                 const std::string& trusted_comment) {
  // Each call overwrites the same package and signature files, so a signature is read back before
  // the next call replaces it.
  const auto file = env.root() / "package";
  test::write_file(file, content);
  test::sign_with_minisign(secret_key, file, env.root() / "package.minisig", trusted_comment);
  return base64(test::read_file(env.root() / "package.minisig"));
}

Release release_of(const std::string& version, std::string signature) {
  Release r;
  r.version = *parse_semver(version);
  // version_text is the printed form of the parsed version, so the two always agree.
  r.version_text = to_text(r.version);
  r.url = "https://h/p";
  r.signature = std::move(signature);
  return r;
}

// The package checked as the download hands it over: with the digest taken
// of exactly its bytes.
Result<Unit> verify_whole(const std::string& key, const Release& release, const std::string& package) {
  minisign::FileHash hash;
  hash.add(package);
  return verify_package(key, release, package, hash.digest());
}

const std::filesystem::path KEYS = std::filesystem::path(QV_SOURCE_DIR) / "tests/standin/keys";

}  // namespace

TEST(VerifyPackage, ChecksTheSignatureAndTheSignedVersion) {
  test::TestEnv env;
  const std::string key = base64(test::read_file(KEYS / "updater.pub"));
  const std::string package = "#!/bin/sh\nexit 0\n";
  const auto mismatch = [](const char* signed_for, const char* announced) {
    return std::string("The update was signed for version ") + signed_for +
           " but the update endpoint announced version " + announced +
           ". The endpoint response may have been tampered with to force installing a different release.";
  };
  // As the cases show, the comment's fields are tab-separated. Only the first field starting with
  // version: counts. No such field is accepted, and a leading v matches. A value that is not a
  // version is compared as bytes.
  const struct {
    const char* name;
    const char* comment;
    const char* announced;
    std::string failure;  // empty: accepted
  } cases[] = {
      {"no version item", "timestamp:1\tfile:package", "1.0.17", ""},
      {"same version", "timestamp:1\tversion:1.0.17", "1.0.17", ""},
      {"signed with a leading v", "version:v1.0.17\tfile:x", "1.0.17", ""},
      {"first version item counts", "version:1.0.17\tversion:9.9.9", "1.0.17", ""},
      {"item must begin the field", "file:version:9.9.9", "1.0.17", ""},
      {"another release", "timestamp:1\tversion:1.0.18", "1.0.17", mismatch("1.0.18", "1.0.17")},
      {"build part differs", "version:1.0.17+b2", "1.0.17+b1", mismatch("1.0.17+b2", "1.0.17+b1")},
      {"not a version: byte comparison", "version:banana", "1.0.17", mismatch("banana", "1.0.17")},
      {"empty version item", "version:", "1.0.17", mismatch("", "1.0.17")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = verify_whole(key, release_of(c.announced, sign(env, package, KEYS / "updater.key", c.comment)),
                                package);
    if (c.failure.empty()) {
      EXPECT_TRUE(r.ok()) << r.failure().message;
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.failure().message, c.failure);
    }
  }
}

TEST(VerifyPackage, RefusesTamperedPackagesOtherKeysAndUnreadableTexts) {
  test::TestEnv env;
  const std::string key = base64(test::read_file(KEYS / "updater.pub"));
  const std::string package = "#!/bin/sh\nexit 0\n";
  // good and other sign the same bytes with the same comment, so only the signing key differs
  // between them.
  const std::string good = sign(env, package, KEYS / "updater.key", "version:1.0.17");
  // A key pair made fresh for this run, so its signature is well formed but not from the key under
  // test.
  test::make_minisign_keys(env.root() / "other.pub", env.root() / "other.key");
  const std::string other = sign(env, package, env.root() / "other.key", "version:1.0.17");

  // The altered case appends one space after signing. The key-is-a-signature case passes valid
  // base64 that does not decode to a public key.
  const struct {
    const char* name;
    std::string key, signature, package;
    const char* failure;
  } cases[] = {
      {"altered after signing", key, good, package + " ", "the signature does not match the file"},
      {"another key", key, other, package, "the signature was made with another key"},
      {"signature not base64", key, "%%%", package, "invalid base64"},
      {"key not base64", "not base64!", good, package, "invalid base64"},
      {"key is a signature", good, good, package, "invalid public key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case announces 1.0.17, matching the signed comment, so each failure comes from the
    // key, the signature or the bytes.
    const auto r = verify_whole(c.key, release_of("1.0.17", c.signature), c.package);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure().message, c.failure);
  }
}

}  // namespace qv::update
