/*
 * Makes minisign key pairs and signatures by running the minisign command through the shell; a
 * non-zero exit fails the current test and names the command.
 */
#include "support/minisign_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qv::test {
namespace {

// Single quotes keep a path that holds spaces as one shell word.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

void run(const std::string& command) {
  // Input comes from /dev/null and all output is thrown away, so a failure shows only the command.
  EXPECT_EQ(std::system((command + " </dev/null >/dev/null 2>&1").c_str()), 0) << command;
}

}  // namespace

void make_minisign_keys(const std::filesystem::path& public_key, const std::filesystem::path& secret_key) {
  // -W makes a key without a password, so nothing waits on input.
  run("minisign -G -W -p " + quoted(public_key.string()) + " -s " + quoted(secret_key.string()));
}

void sign_with_minisign(const std::filesystem::path& secret_key, const std::filesystem::path& file,
                        const std::filesystem::path& signature, const std::string& trusted_comment,
                        SignatureForm form) {
  run(std::string("minisign -S ") + (form == SignatureForm::legacy ? "-l " : "") + "-s " +
      quoted(secret_key.string()) + " -m " + quoted(file.string()) + " -x " + quoted(signature.string()) +
      " -t " + quoted(trusted_comment));
}

}  // namespace qv::test
