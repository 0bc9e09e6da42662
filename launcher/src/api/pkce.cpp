#include "api/pkce.h"

#include <sodium.h>

#include <array>

#include "core/base64.h"

namespace qv {

Pkce pkce_from(std::string_view random_bytes) {
  Pkce pkce;
  pkce.verifier = encode_base64_url_nopad(random_bytes);
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(pkce.verifier.data()),
                     pkce.verifier.size());
  pkce.challenge = encode_base64_url_nopad(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  return pkce;
}

Pkce new_pkce() {
  // libsodium's source cannot fail once initialised: it ends the process
  // rather than hand out weak bytes.
  std::array<char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  Pkce pkce = pkce_from(std::string_view(bytes.data(), bytes.size()));
  sodium_memzero(bytes.data(), bytes.size());
  return pkce;
}

}  // namespace qv
