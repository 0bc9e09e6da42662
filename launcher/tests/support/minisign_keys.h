// Minisign keys and signatures for tests, as files in the minisign command's
// own formats. On Linux the real command makes them. A Windows test program
// under Wine cannot run it, so there they are made in process with
// libsodium, laid out byte for byte as the command does (unencrypted secret
// keys, as -W makes them); secret keys the command made are read as well.
// A failure is a failed test.
#pragma once

#include <filesystem>
#include <string>

namespace qv::test {

// minisign -G -W -p <public_key> -s <secret_key>
void make_minisign_keys(const std::filesystem::path& public_key, const std::filesystem::path& secret_key);

enum class SignatureForm {
  prehashed,  // the default form: the file's BLAKE2b-512 digest is signed
  legacy,     // -l: the file's bytes are signed
};

// minisign -S [-l] -s <secret_key> -m <file> -x <signature> -t <trusted_comment>
void sign_with_minisign(const std::filesystem::path& secret_key, const std::filesystem::path& file,
                        const std::filesystem::path& signature, const std::string& trusted_comment,
                        SignatureForm form = SignatureForm::prehashed);

}  // namespace qv::test
