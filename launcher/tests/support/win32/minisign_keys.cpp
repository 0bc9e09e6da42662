/*
 * Writes minisign files with libsodium. make_minisign_keys lays out a fresh Ed25519 key pair under
 * a random 8-byte key id. sign_with_minisign reads a secret key back from the base64 second line
 * of such a file, or of one the command made with -W. It signs the file's bytes or their
 * BLAKE2b-512 digest, then signs that signature together with the trusted comment. Checks are
 * gtest assertions, which end the current function early.
 */
#include "support/minisign_keys.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdint>

#include "support/test_env.h"

namespace qv::test {
namespace {

using Bytes = std::string;

Bytes to_base64(const Bytes& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// Decoded data is never longer than its base64 text, so that size suffices. Text that does not
// decode gives empty bytes, which the size check in sign_with_minisign then refuses.
Bytes from_base64(const std::string& text) {
  Bytes out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return {};
  out.resize(length);
  return out;
}

const unsigned char* u(const Bytes& b) { return reinterpret_cast<const unsigned char*>(b.data()); }
unsigned char* u(Bytes& b) { return reinterpret_cast<unsigned char*>(b.data()); }

// The layout of an unencrypted secret key file's second line.
constexpr std::size_t KEY_ID_AT = 54, SECRET_AT = 62, SECRET_KEY_BYTES = 158;

std::string key_id_hex(const Bytes& id) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // Example: an id whose first byte is 0x01 and whose other seven are zero prints as
  // 0000000000000001.
  for (std::size_t i = id.size(); i-- > 0;) {  // the command prints the id as a little-endian number
    out += digits[static_cast<unsigned char>(id[i]) >> 4];
    out += digits[static_cast<unsigned char>(id[i]) & 15];
  }
  return out;
}

// With no line end at all, find gives npos and npos + 1 wraps to 0, so the whole text is taken.
std::string second_line(const std::string& text) {
  const std::size_t start = text.find('\n') + 1;
  std::size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  std::string line = text.substr(start, end - start);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

void make_minisign_keys(const std::filesystem::path& public_key, const std::filesystem::path& secret_key) {
  // sodium_init returns 1 when already initialised, so only a negative result fails.
  ASSERT_GE(sodium_init(), 0);
  Bytes pk(crypto_sign_PUBLICKEYBYTES, '\0'), sk(crypto_sign_SECRETKEYBYTES, '\0'), id(8, '\0');
  crypto_sign_keypair(u(pk), u(sk));
  randombytes_buf(u(id), id.size());

  // Algorithm, no key derivation, BLAKE2b checksum, an unused salt and
  // limits, then the key id, the key and the checksum of all three.
  Bytes secret = Bytes("Ed", 2) + Bytes(2, '\0') + Bytes("B2", 2) + Bytes(32 + 8 + 8, '\0') + id + sk;
  Bytes checksum(32, '\0');
  const Bytes summed = Bytes("Ed", 2) + id + sk;
  crypto_generichash(u(checksum), checksum.size(), u(summed), summed.size(), nullptr, 0);
  secret += checksum;
  write_file(secret_key, "untrusted comment: minisign encrypted secret key\n" + to_base64(secret) + "\n");
  write_file(public_key, "untrusted comment: minisign public key " + key_id_hex(id) + "\n" +
                             to_base64(Bytes("Ed", 2) + id + pk) + "\n");
}

void sign_with_minisign(const std::filesystem::path& secret_key, const std::filesystem::path& file,
                        const std::filesystem::path& signature, const std::string& trusted_comment,
                        SignatureForm form) {
  ASSERT_GE(sodium_init(), 0);
  const Bytes secret = from_base64(second_line(read_file(secret_key)));
  ASSERT_EQ(secret.size(), SECRET_KEY_BYTES) << secret_key;
  // Bytes 2 and 3 name the key derivation; zeros mean none, as make_minisign_keys writes them.
  ASSERT_EQ(secret.substr(2, 2), Bytes(2, '\0')) << "only unencrypted keys: " << secret_key;
  const Bytes id = secret.substr(KEY_ID_AT, 8);
  const Bytes sk = secret.substr(SECRET_AT, crypto_sign_SECRETKEYBYTES);

  Bytes message = read_file(file);
  if (form == SignatureForm::prehashed) {
    Bytes digest(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash(u(digest), digest.size(), u(message), message.size(), nullptr, 0);
    // crypto_generichash_BYTES_MAX is 64, so the prehashed form signs the 64-byte digest instead
    // of the file.
    message = digest;
  }
  Bytes sig(crypto_sign_BYTES, '\0');
  crypto_sign_detached(u(sig), nullptr, u(message), message.size(), u(sk));
  // The global signature covers the file's signature and the trusted comment.
  const Bytes covered = sig + trusted_comment;
  Bytes global(crypto_sign_BYTES, '\0');
  crypto_sign_detached(u(global), nullptr, u(covered), covered.size(), u(sk));
  // "ED" marks a prehashed signature and "Ed" a legacy one. The key id that follows lets a
  // verifier pick the matching public key.
  write_file(signature, "untrusted comment: signature from minisign secret key\n" +
                            to_base64(Bytes(form == SignatureForm::prehashed ? "ED" : "Ed", 2) + id + sig) + "\n" +
                            "trusted comment: " + trusted_comment + "\n" + to_base64(global) + "\n");
}

}  // namespace qv::test
