// Minisign keys and signatures as the servers and the settings hand them
// over, and verification of a file with them.
// Input: key file text, NUL, signature file text, NUL, the signed file.
#include <sodium.h>

#include "core/base64.h"
#include "core/minisign.h"
#include "core/text.h"
#include "fuzz_support.h"

namespace m = qv::minisign;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = sodium_init() >= 0;
  QV_FUZZ_CHECK(ready);
  const auto parts = qv::fuzz::split_input(data, size, '\0', 3);
  const auto key = m::parse_public_key(parts[0]);
  const auto signature = m::parse_signature(parts[1]);

  // The base64-wrapped form reads exactly like the file it wraps.
  const auto wrapped_key = m::decode_public_key(qv::encode_base64(parts[0]));
  const auto wrapped_signature = m::decode_signature(qv::encode_base64(parts[1]));
  if (qv::is_valid_utf8(parts[0])) QV_FUZZ_CHECK(wrapped_key.ok() == key.ok());
  if (wrapped_key) QV_FUZZ_CHECK(key && key->key == wrapped_key->key && key->key_id == wrapped_key->key_id);
  if (qv::is_valid_utf8(parts[1])) QV_FUZZ_CHECK(wrapped_signature.ok() == signature.ok());
  if (wrapped_signature)
    QV_FUZZ_CHECK(signature && signature->signature == wrapped_signature->signature &&
                  signature->trusted_comment == wrapped_signature->trusted_comment);
  // The raw texts themselves, as a server might send them unwrapped.
  (void)m::decode_public_key(parts[0]);
  (void)m::decode_signature(parts[1]);
  (void)m::trusted_comment_item(parts[1], "version:");

  if (!key || !signature) return 0;
  const auto plain = m::verify(*key, *signature, parts[2]);
  // Hashing while the download arrives, in two pieces, decides the same.
  m::FileHash hash;
  hash.add(parts[2].substr(0, parts[2].size() / 2));
  hash.add(parts[2].substr(parts[2].size() / 2));
  const auto streamed = m::verify(*key, *signature, parts[2], hash.digest());
  QV_FUZZ_CHECK(plain.ok() == streamed.ok());
  if (plain) {
    QV_FUZZ_CHECK(*plain == *streamed && *plain == signature->trusted_comment);
    (void)m::trusted_comment_item(*plain, "version:");
  } else {
    QV_FUZZ_CHECK(plain.failure().message == streamed.failure().message);
  }
  return 0;
}
