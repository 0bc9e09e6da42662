// Signatures here are made at test time, by the real minisign command on Linux.
#include "core/minisign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/base64.h"
#include "support/minisign_keys.h"
#include "support/test_env.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder with two key pairs, "k" and "other", made by the minisign tool,
// and a small file to sign whose bytes include a line break and two control bytes.
class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = env_.root() / "keys";
    fs::create_directories(dir_);
    make_key("k");
    make_key("other");
    test::write_file(file_, "installer bytes\n\x01\x02");
  }

  void make_key(const std::string& name) {
    test::make_minisign_keys(dir_ / (name + ".pub"), dir_ / (name + ".key"));
  }

  std::string pub_text(const std::string& name = "k") { return test::read_file(dir_ / (name + ".pub")); }

  // The signature file's text for `file_`; `flags` "-l" asks for the legacy form.
  std::string sign(const std::string& flags, const std::string& key = "k",
                   const std::string& comment = "timestamp:1\tversion:2.0") {
    // Every call writes the same f.minisig, so the text is read back at once; a later sign call
    // replaces the file.
    const fs::path sig = dir_ / "f.minisig";
    test::sign_with_minisign(dir_ / (key + ".key"), file_, sig, comment,
                             flags == "-l" ? test::SignatureForm::legacy : test::SignatureForm::prehashed);
    return test::read_file(sig);
  }

  test::TestEnv env_;
  fs::path dir_;
  // file_ is built from env_, which is declared first and so constructed first; swapping the two
  // members would read an unbuilt env_.
  fs::path file_ = env_.root() / "setup.exe";
};

// Replaces line `index` (0-based) of a minisign file's text.
std::string with_line(const std::string& text, std::size_t index, const std::string& line) {
  // Each line, replaced or not, is written back with "\n", so the result always ends in a line
  // break even when the input did not. An index past the last line only adds that break.
  std::string out;
  std::size_t start = 0, n = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += (n == index ? line : text.substr(start, end - start)) + "\n";
    start = end + 1;
    ++n;
  }
  return out;
}

std::string line_of(const std::string& text, std::size_t index) {
  std::size_t start = 0;
  // Skips index line breaks from the start; the result runs to the next break, or to the end when
  // none follows.
  for (std::size_t n = 0; n < index; ++n) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

// A base64 line with one bit of its decoded byte `at` flipped.
std::string flipped(const std::string& line, std::size_t at) {
  // The line must be valid base64. XOR with 1 flips the lowest bit of byte at, and re-encoding
  // keeps the line well-formed, so only verification can notice the change.
  std::string bytes = *decode_base64(line);
  bytes[at] = static_cast<char>(bytes[at] ^ 1);
  return encode_base64(bytes);
}

TEST_F(Minisign, BothAlgorithmsVerifyAndGiveTheTrustedComment) {
  // Empty flags make the prehashed form and "-l" the legacy one; both must verify and return the
  // trusted comment text.
  for (const std::string flags : {"", "-l"}) {
    SCOPED_TRACE("flags " + flags);
    // The decoders take the whole file text encoded in base64, the form the settings carry, not
    // the raw file text.
    auto key = minisign::decode_public_key(encode_base64(pub_text()));
    ASSERT_TRUE(key);
    auto sig = minisign::decode_signature(encode_base64(sign(flags)));
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->algorithm, flags == "-l" ? minisign::Algorithm::legacy : minisign::Algorithm::prehashed);
    auto verified = minisign::verify(*key, *sig, test::read_file(file_));
    ASSERT_TRUE(verified) << verified.failure().message;
    EXPECT_EQ(*verified, "timestamp:1\tversion:2.0");
    EXPECT_EQ(minisign::trusted_comment_item(*verified, "version:"), "2.0");
  }
}

TEST_F(Minisign, TamperedFileCommentSignatureOrKeyIsRefused) {
  const std::string prehashed = sign("");
  const std::string legacy = sign("-l");
  const std::string other_signed = sign("", "other");
  const std::string data = test::read_file(file_);
  std::string changed_data = data;
  changed_data[3] ^= 1;
  // The other key's bytes under our key id: only the signature check can tell.
  const std::string foreign_key = with_line(
      pub_text("other"), 1,
      [&] {
        // The second line of a key file is the key line. Its decoded bytes 2 to 9 are the key id,
        // so our eight id bytes replace the other key's id while its public bytes stay.
        std::string k = *decode_base64(line_of(pub_text("other"), 1));
        std::string ours = *decode_base64(line_of(pub_text(), 1));
        k.replace(2, 8, ours.substr(2, 8));
        return encode_base64(k);
      }());
  // A signature file's lines are the untrusted comment, the signature, the trusted comment and the
  // global signature, which covers that comment. Changes to the file or signature line give "does
  // not match the file"; changes to the comment or the global signature give the trusted comment
  // message.
  const struct {
    const char* name;
    std::string key, sig, data, want;
  } cases[] = {
      {"flipped file byte, pre-hashed", pub_text(), prehashed, changed_data,
       "the signature does not match the file"},
      {"flipped file byte, legacy", pub_text(), legacy, changed_data, "the signature does not match the file"},
      {"truncated file", pub_text(), prehashed, data.substr(1), "the signature does not match the file"},
      {"edited trusted comment", pub_text(), with_line(prehashed, 2, "trusted comment: timestamp:1\tversion:9.9"),
       data, "the trusted comment does not match its signature"},
      {"flipped signature byte", pub_text(), with_line(prehashed, 1, flipped(line_of(prehashed, 1), 40)), data,
       "the signature does not match the file"},
      {"flipped global signature byte", pub_text(), with_line(prehashed, 3, flipped(line_of(prehashed, 3), 5)),
       data, "the trusted comment does not match its signature"},
      {"legacy signature relabelled pre-hashed", pub_text(),
       with_line(legacy, 1, [&] {
         std::string s = *decode_base64(line_of(legacy, 1));
         // Byte 1 of the decoded signature line holds the algorithm. Relabelling a legacy
         // signature as prehashed makes verify check a digest instead of the bytes, so it fails.
         s[1] = 'D';
         return encode_base64(s);
       }()),
       data, "the signature does not match the file"},
      {"signed by another key", pub_text(), other_signed, data, "the signature was made with another key"},
      {"another key under our key id", foreign_key, prehashed, data, "the signature does not match the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = minisign::decode_public_key(encode_base64(c.key));
    auto sig = minisign::decode_signature(encode_base64(c.sig));
    // Every tampered input must still decode; only verify may refuse it, and with the exact
    // message.
    ASSERT_TRUE(key && sig);
    auto verified = minisign::verify(*key, *sig, c.data);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.failure().message, c.want);
  }
}

TEST_F(Minisign, KeyTextsAreDecodedStrictly) {
  const std::string pub = pub_text();
  const std::string b64 = encode_base64(pub);
  const std::string key_line = line_of(pub, 1);
  // White space, even U+3000, is allowed only around the base64, which must be padded, use the
  // standard alphabet and have no breaks. The decoded text must be UTF-8: a first line with
  // "untrusted comment: ", then a strictly encoded key line of full length and the expected
  // algorithm; CRLF and a missing last break are accepted.
  const struct {
    const char* name;
    std::string in;
    const char* want;  // nullptr: accepted
  } cases[] = {
      {"as made", b64, nullptr},
      {"surrounding white space", " \r\n\t" + b64 + "\n\u3000", nullptr},
      {"CRLF line ends", encode_base64("untrusted comment: k\r\n" + key_line + "\r\n"), nullptr},
      {"no final line break", encode_base64("untrusted comment: k\n" + key_line), nullptr},
      {"padding missing", b64.substr(0, b64.find('=')), "invalid base64"},
      {"white space inside", b64.substr(0, 10) + " " + b64.substr(10), "invalid base64"},
      {"URL-safe alphabet", encode_base64_url_nopad(pub), "invalid base64"},
      {"not UTF-8", encode_base64("untrusted comment: \xff\n" + key_line + "\n"), "not UTF-8 text"},
      {"key line alone", encode_base64(key_line + "\n"), "invalid public key"},
      {"comment without its prefix", encode_base64("comment: k\n" + key_line + "\n"), "invalid public key"},
      {"extra line", encode_base64(pub + "x\n"), "invalid public key"},
      {"key line not strict", encode_base64("untrusted comment: k\n" + key_line + "=\n"), "invalid public key"},
      {"key too short", encode_base64("untrusted comment: k\n" + encode_base64(decode_base64(key_line)->substr(0, 41)) + "\n"),
       "invalid public key"},
      {"wrong algorithm", encode_base64("untrusted comment: k\n" + [&] {
         std::string k = *decode_base64(key_line);
         // A changed algorithm byte in a key gives "invalid public key", where a signature gets
         // its own message.
         k[1] = 'D';
         return encode_base64(k);
       }() + "\n"),
       "invalid public key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = minisign::decode_public_key(c.in);
    if (!c.want) {
      EXPECT_TRUE(key) << key.failure().message;
    } else {
      ASSERT_FALSE(key);
      EXPECT_EQ(key.failure().message, c.want);
    }
  }
}

TEST_F(Minisign, SignatureTextsAreDecodedStrictly) {
  const std::string sig = sign("");
  const std::string sig_line = line_of(sig, 1);
  const struct {
    const char* name;
    std::string text;
    const char* want;
  } cases[] = {
      {"as made", sig, nullptr},
      {"three lines", sig.substr(0, sig.rfind('\n', sig.size() - 2) + 1), "invalid signature"},
      {"trusted comment without its prefix", with_line(sig, 2, "timestamp:1"), "invalid signature"},
      {"untrusted comment without its prefix", with_line(sig, 0, "signature"), "invalid signature"},
      {"global signature cut", with_line(sig, 3, line_of(sig, 3).substr(4)), "invalid signature"},
      {"signature line not base64", with_line(sig, 1, "!" + sig_line.substr(1)), "invalid signature"},
      {"unknown algorithm", with_line(sig, 1, [&] {
         std::string s = *decode_base64(sig_line);
         s[1] = 'x';
         return encode_base64(s);
       }()),
       "unsupported signature algorithm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = minisign::decode_signature(encode_base64(c.text));
    if (!c.want) {
      EXPECT_TRUE(decoded) << decoded.failure().message;
    } else {
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.failure().message, c.want);
    }
  }
}

// A key or signature line with the key id FF…FF, which the signature does
// not cover: its base64 then holds "//" from the fifth character on.
std::string with_key_id_ff(const std::string& line) {
  std::string bytes = *decode_base64(line);
  std::fill(bytes.begin() + 2, bytes.begin() + 10, '\xff');
  return encode_base64(bytes);
}

TEST_F(Minisign, ANonAsciiLetterForTwoSlashesIsRefused) {
  // "é" is two bytes of valid UTF-8, each of which a lax decoder reads as "/".
  const auto e_for_slashes = [](const std::string& line) {
    // The two replaced characters must be "//", which with_key_id_ff ensures; "é" is also two
    // bytes, so the line keeps its length.
    EXPECT_EQ(line.substr(4, 2), "//");
    return line.substr(0, 4) + "\u00e9" + line.substr(6);
  };
  const std::string key_line = with_key_id_ff(line_of(pub_text(), 1));
  const std::string pub = with_line(pub_text(), 1, key_line);
  const std::string made = sign("");
  // Key and signature get the same id, so "as made" still verifies: the ids must match, and the
  // signature does not cover them.
  const std::string sig_line = with_key_id_ff(line_of(made, 1));
  const std::string sig = with_line(made, 1, sig_line);
  const struct {
    const char* name;
    std::string key, sig;
    const char* want;  // nullptr: verifies
  } cases[] = {
      {"as made", pub, sig, nullptr},
      {"in the signature line", pub, with_line(sig, 1, e_for_slashes(sig_line)), "invalid signature"},
      {"in the key line", with_line(pub, 1, e_for_slashes(key_line)), sig, "invalid public key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = minisign::decode_public_key(encode_base64(c.key));
    auto signature = minisign::decode_signature(encode_base64(c.sig));
    // Reports the first failure in the order key, signature, verification, so each message shows
    // which stage refused the case.
    Result<std::string> verified = !key ? Result<std::string>(key.failure())
                                 : !signature ? Result<std::string>(signature.failure())
                                              : minisign::verify(*key, *signature, test::read_file(file_));
    if (!c.want) {
      EXPECT_TRUE(verified) << verified.failure().message;
    } else {
      ASSERT_FALSE(verified);
      EXPECT_EQ(verified.failure().message, c.want);
    }
  }
}

TEST_F(Minisign, AHashTakenPieceByPieceServesThePrehashedForm) {
  const std::string data = test::read_file(file_);
  auto key = minisign::decode_public_key(encode_base64(pub_text()));
  auto prehashed = minisign::decode_signature(encode_base64(sign("")));
  auto legacy = minisign::decode_signature(encode_base64(sign("-l")));
  ASSERT_TRUE(key && prehashed && legacy);
  minisign::FileHash hash;
  // FileHash is fed the file in three-byte pieces. Its digest must verify like the whole file,
  // twice in a row, and stop verifying after one more byte.
  for (std::size_t at = 0; at < data.size(); at += 3) hash.add(data.substr(at, 3));
  EXPECT_TRUE(minisign::verify(*key, *prehashed, data, hash.digest()));
  EXPECT_TRUE(minisign::verify(*key, *prehashed, data, hash.digest()));  // reading it keeps it open
  hash.add("x");
  EXPECT_FALSE(minisign::verify(*key, *prehashed, data, hash.digest()));
  // A legacy signature checks the bytes themselves, whatever the digest.
  EXPECT_TRUE(minisign::verify(*key, *legacy, data, hash.digest()));
  // For the legacy form, changed data fails whatever digest is passed.
  EXPECT_FALSE(minisign::verify(*key, *legacy, data + "x", minisign::Digest{}));
}

TEST_F(Minisign, TheShippedUpdaterKeyReadsInItsSettingsForm) {
  // The settings carry the key file's text in base64, 152 characters.
  const std::string setting = test::read_file(fs::path(QV_SOURCE_DIR) / "launcher/config/updater.pub.b64");
  auto key = minisign::decode_public_key(setting);
  ASSERT_TRUE(key) << key.failure().message;
  const fs::path stand_in_key = fs::path(QV_SOURCE_DIR) / "tests/standin/keys/updater.key";
  // Signs with the secret key kept with the tests. Verifying with the shipped public key shows
  // that the two belong together.
  test::sign_with_minisign(stand_in_key, file_, dir_ / "u.minisig", "timestamp:1");
  auto sig = minisign::decode_signature(encode_base64(test::read_file(dir_ / "u.minisig")));
  ASSERT_TRUE(sig);
  EXPECT_TRUE(minisign::verify(*key, *sig, test::read_file(file_)));
}

TEST(MinisignComment, ItemsAreSplitAtTabs) {
  // The value is what follows the prefix in the first tab-separated item that starts with it. An
  // empty value counts as found even when a later item holds one. A space separates nothing, and
  // an empty comment has no item.
  EXPECT_EQ(minisign::trusted_comment_item("version:1.0.17", "version:"), "1.0.17");
  EXPECT_EQ(minisign::trusted_comment_item("a:1\tversion:\tversion:2", "version:"), "");
  EXPECT_EQ(minisign::trusted_comment_item("timestamp:1 version:2", "version:"), std::nullopt);
  EXPECT_EQ(minisign::trusted_comment_item("", "version:"), std::nullopt);
}

}  // namespace
}  // namespace qv
