#include "update/verify.h"

#include <string>

#include "core/minisign.h"

namespace qv::update {

bool signed_for_release(std::string_view signed_version, const Release& release) {
  const auto signed_semver = parse_semver(signed_version);
  const auto announced = parse_semver(release.version_text);
  if (signed_semver && announced) return *signed_semver == *announced;
  return signed_version == release.version_text;
}

Result<Unit> verify_package(std::string_view public_key, const Release& release, std::string_view package,
                            const minisign::Digest& digest) {
  const auto key = minisign::decode_public_key(public_key);
  if (!key) return key.failure();
  const auto signature = minisign::decode_signature(release.signature);
  if (!signature) return signature.failure();
  const auto trusted_comment = minisign::verify(*key, *signature, package, digest);
  if (!trusted_comment) return trusted_comment.failure();
  // The trusted comment is covered by the key, the manifest is not: a
  // signed version stops an old, validly signed package being offered as a
  // new one.
  const auto signed_version = minisign::trusted_comment_item(*trusted_comment, "version:");
  if (signed_version && !signed_for_release(*signed_version, release)) {
    return fail("The update was signed for version " + std::string(*signed_version) +
                " but the update endpoint announced version " + release.version_text +
                ". The endpoint response may have been tampered with to force installing a different release.");
  }
  return Unit{};
}

}  // namespace qv::update
