// core/minisign.h — verification of minisign signatures (Ed25519), for game
// installers and the launcher's own update packages. Pure; any thread.
//
// Both peers hand us texts in the same form: the base64 (standard alphabet,
// padded) of a whole minisign file — a public-key file of two lines, or a
// signature file of four. `decode_public_key` and `decode_signature` take
// that form; `parse_*` take the file's text itself.
//
// Public-key file:   "untrusted comment: …", base64("Ed" ‖ key id[8] ‖ key[32])
// Signature file:    "untrusted comment: …", base64(alg[2] ‖ key id[8] ‖ sig[64]),
//                    "trusted comment: …",   base64(global sig[64])
// alg "Ed" signs the file itself (legacy), "ED" its BLAKE2b-512 (pre-hashed);
// the global signature signs sig ‖ the trusted comment's text.
//
// Failures carry a short English reason (the updater shows it after its own
// prefix; the installer replaces it with its own message):
//   "invalid base64", "not UTF-8 text", "invalid public key",
//   "invalid signature", "unsupported signature algorithm",
//   "the signature was made with another key",
//   "the signature does not match the file",
//   "the trusted comment does not match its signature"
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <sodium.h>

#include "core/result.h"

namespace qv::minisign {

using KeyId = std::array<unsigned char, 8>;

struct PublicKey {
  KeyId key_id;
  std::array<unsigned char, 32> key;
};

enum class Algorithm {
  legacy,     // "Ed": Ed25519 over the file's bytes
  prehashed,  // "ED": Ed25519 over the BLAKE2b-512 of the file
};

struct Signature {
  std::string untrusted_comment;  // after "untrusted comment: "; never checked
  Algorithm algorithm;
  KeyId key_id;
  std::array<unsigned char, 64> signature;
  std::string trusted_comment;  // after "trusted comment: "
  std::array<unsigned char, 64> global_signature;
};

// The text of a public-key file: the untrusted-comment line, then the key
// line; line ends "\n" or "\r\n"; after the key line only empty lines. The
// key line is strict base64 of exactly 42 bytes starting "Ed".
Result<PublicKey> parse_public_key(std::string_view file_text);

// The text of a signature file: four lines as above (same line rules); the
// signature line is strict base64 of 74 bytes starting "Ed" or "ED", the
// global signature strict base64 of 64 bytes.
Result<Signature> parse_signature(std::string_view file_text);

// A file's text wrapped in base64, as the server and the settings carry it:
// white space at both ends (Unicode) is dropped, the rest must be strict
// base64 of UTF-8 text, which is then parsed as above.
Result<PublicKey> decode_public_key(std::string_view base64_of_file);
Result<Signature> decode_signature(std::string_view base64_of_file);

// Checks `data` against the signature with the key: the key ids match, the
// signature over the file (either algorithm) holds and so does the global
// signature over it and the trusted comment. Answers the trusted comment, now
// known to come from the key's owner.
Result<std::string> verify(const PublicKey& key, const Signature& signature, std::string_view data);

using Digest = std::array<unsigned char, 64>;

// The BLAKE2b-512 that a pre-hashed signature signs, fed piece by piece, so
// a download can be hashed while it arrives instead of in a second pass.
class FileHash {
 public:
  FileHash();
  void add(std::string_view piece);
  Digest digest() const;  // of everything added so far

 private:
  crypto_generichash_state state_;
};

// As verify, for a pre-hashed signature with `digest` = the FileHash of
// exactly `data`; a legacy signature still reads `data` itself.
Result<std::string> verify(const PublicKey& key, const Signature& signature, std::string_view data,
                           const Digest& digest);

// The first tab-separated item of a trusted comment that begins with
// `prefix`, without the prefix ("version:" in "timestamp:1\tversion:2" gives
// "2"); nothing when no item does.
std::optional<std::string_view> trusted_comment_item(std::string_view trusted_comment,
                                                     std::string_view prefix);

}  // namespace qv::minisign
