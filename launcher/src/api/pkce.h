// api/pkce.h — the one-time proof of a Discord sign-in: a verifier and its
// S256 challenge. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace qv {

struct Pkce {
  std::string verifier;   // 43 characters: base64url, no "=", of 32 random bytes
  std::string challenge;  // 43 characters: the same encoding of SHA-256(verifier)
};

// The pair for these 32 bytes.
Pkce pkce_from(std::string_view random_bytes);

// A new pair from the system's cryptographic random source.
Pkce new_pkce();

}  // namespace qv
