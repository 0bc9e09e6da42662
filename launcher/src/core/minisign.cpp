/*
 * Reads minisign public-key and signature files into fixed-size byte arrays and checks data
 * against them with libsodium's Ed25519. The decode_* entry points trim Unicode space, undo the
 * base64 wrap and require UTF-8, then hand the text to the parse_* functions. Those split lines,
 * demand exact line counts and byte lengths, and slice fixed offsets. Verification compares key
 * ids, checks the file signature over the data or its BLAKE2b-512 digest, then checks the global
 * signature over that signature and the trusted comment. FileHash and verify call ensure_sodium
 * before using libsodium.
 */
#include "core/minisign.h"

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include <sodium.h>

#include "core/base64.h"
#include "core/text.h"

namespace qv::minisign {
namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";

void ensure_sodium() {
  // A library that cannot start is a broken machine, not a bad signature.
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::abort();
}

// The file's lines without their "\n" or "\r\n"; empty lines after the last
// one that holds text are dropped, so a final line break is optional.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // Each pass takes one line up to the next "\n", and a last line without one ends the loop. For
  // example "a\r\nb\n\n" gives "a", "b" and "", and the final "" is then dropped. Empty lines in
  // the middle stay and change the count.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The bytes of a base64 line when they have exactly `size` bytes.
std::optional<std::string> exact_bytes(std::string_view line, std::size_t size) {
  auto bytes = decode_base64(line);
  // The size test rejects a line of any other length, so the fixed offsets the callers slice
  // always lie inside the bytes.
  if (!bytes || bytes->size() != size) return std::nullopt;
  return bytes;
}

template <std::size_t N>
void copy_into(std::array<unsigned char, N>& out, std::string_view bytes) {
  // Precondition: bytes holds at least N bytes, which each caller ensures by slicing a string
  // whose size exact_bytes has already checked.
  std::memcpy(out.data(), bytes.data(), N);
}

Result<std::string> unwrap(std::string_view base64_of_file) {
  // Space is trimmed before decoding, so a stored value with a trailing line break is still
  // accepted.
  auto bytes = decode_base64(trim_unicode_space(base64_of_file));
  if (!bytes) return fail("invalid base64");
  if (!is_valid_utf8(*bytes)) return fail("not UTF-8 text");
  return std::move(*bytes);
}

bool ed25519_holds(const std::array<unsigned char, 64>& sig, std::string_view message,
                   const std::array<unsigned char, 32>& key) {
  return crypto_sign_verify_detached(sig.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.data()) == 0;
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  // There must be exactly two lines once trailing empty ones are gone. The key line holds "Ed" (2
  // bytes), the key id (8) and the key (32), which makes 42.
  if (lines.size() != 2 || !lines[0].starts_with(UNTRUSTED_PREFIX)) return fail("invalid public key");
  auto bytes = exact_bytes(lines[1], 42);
  if (!bytes || bytes->compare(0, 2, "Ed") != 0) return fail("invalid public key");
  PublicKey key;
  copy_into(key.key_id, std::string_view(*bytes).substr(2, 8));
  copy_into(key.key, std::string_view(*bytes).substr(10, 32));
  return key;
}

Result<Signature> parse_signature(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  // The signature line holds the algorithm (2 bytes), the key id (8) and the signature (64), which
  // makes 74.
  if (lines.size() != 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) ||
      !lines[2].starts_with(TRUSTED_PREFIX))
    return fail("invalid signature");
  auto sig = exact_bytes(lines[1], 74);
  auto global = exact_bytes(lines[3], 64);
  if (!sig || !global) return fail("invalid signature");
  Signature out;
  const std::string_view alg = std::string_view(*sig).substr(0, 2);
  if (alg == "Ed")
    out.algorithm = Algorithm::legacy;
  else if (alg == "ED")
    out.algorithm = Algorithm::prehashed;
  else
    return fail("unsupported signature algorithm");
  // Both comments are kept as the text after their prefixes, and only the trusted one is later
  // signed over.
  out.untrusted_comment = lines[0].substr(UNTRUSTED_PREFIX.size());
  copy_into(out.key_id, std::string_view(*sig).substr(2, 8));
  copy_into(out.signature, std::string_view(*sig).substr(10, 64));
  out.trusted_comment = lines[2].substr(TRUSTED_PREFIX.size());
  copy_into(out.global_signature, *global);
  return out;
}

Result<PublicKey> decode_public_key(std::string_view base64_of_file) {
  auto text = unwrap(base64_of_file);
  if (!text) return text.failure();
  return parse_public_key(*text);
}

Result<Signature> decode_signature(std::string_view base64_of_file) {
  auto text = unwrap(base64_of_file);
  if (!text) return text.failure();
  return parse_signature(*text);
}

FileHash::FileHash() {
  // The hash runs at BLAKE2b's largest output of 64 bytes, the size of Digest and of what a
  // pre-hashed signature signs.
  static_assert(crypto_generichash_BYTES_MAX == std::tuple_size_v<Digest>);
  ensure_sodium();
  crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void FileHash::add(std::string_view piece) {
  crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
}

Digest FileHash::digest() const {
  // Finishing consumes the state; a copy keeps this one open for more.
  crypto_generichash_state copy = state_;
  Digest out;
  crypto_generichash_final(&copy, out.data(), out.size());
  return out;
}

Result<std::string> verify(const PublicKey& key, const Signature& signature, std::string_view data) {
  // A legacy signature never reads the digest, so a blank one is passed and no hash is computed.
  if (signature.algorithm == Algorithm::legacy) return verify(key, signature, data, Digest{});
  FileHash hash;
  hash.add(data);
  return verify(key, signature, data, hash.digest());
}

Result<std::string> verify(const PublicKey& key, const Signature& signature, std::string_view data,
                           const Digest& digest) {
  ensure_sodium();
  // Key ids are compared first, so a signature made by another key fails with its own message
  // before any Ed25519 check.
  if (key.key_id != signature.key_id) return fail("the signature was made with another key");
  // A pre-hashed signature is checked over the 64 digest bytes, a legacy one over the data itself.
  const bool file_holds =
      signature.algorithm == Algorithm::prehashed
          ? ed25519_holds(signature.signature,
                          std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()), key.key)
          : ed25519_holds(signature.signature, data, key.key);
  if (!file_holds) return fail("the signature does not match the file");
  // The global signature covers the 64 raw signature bytes followed by the trusted comment, so a
  // comment moved onto another signature fails.
  std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()),
                             signature.signature.size());
  signed_comment += signature.trusted_comment;
  if (!ed25519_holds(signature.global_signature, signed_comment, key.key))
    return fail("the trusted comment does not match its signature");
  return signature.trusted_comment;
}

std::optional<std::string_view> trusted_comment_item(std::string_view trusted_comment,
                                                     std::string_view prefix) {
  // Items are tried from left to right and the first one with the prefix wins: "a:1\tb:2" with
  // "b:" answers "2" on the second pass.
  while (true) {
    const std::size_t end = trusted_comment.find('\t');
    const std::string_view item = trusted_comment.substr(0, end);
    if (item.starts_with(prefix)) return item.substr(prefix.size());
    if (end == std::string_view::npos) return std::nullopt;
    trusted_comment.remove_prefix(end + 1);
  }
}

}  // namespace qv::minisign
