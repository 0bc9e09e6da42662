// update/verify.h — is a downloaded launcher package the release the
// manifest announced, signed with the launcher's update key? Pure; any thread.
#pragma once

#include <string_view>

#include "core/minisign.h"
#include "core/result.h"
#include "update/manifest.h"

namespace qv::update {

// Whether the version a package was signed for (the text after "version:"
// in its trusted comment) names the announced release: equal in every part,
// build included, when both read as semantic versions (leading "v" dropped);
// otherwise the texts must be equal byte for byte.
bool signed_for_release(std::string_view signed_version, const Release& release);

// Checks the package against the release's signature with the configured
// key (both base64 of a minisign file); `digest` is the BLAKE2b-512 of
// exactly `package`, taken as it arrived. Fails with the minisign reason
// ("invalid public key", "the signature does not match the file", …) or
// "The update was signed for version <signed> but the update endpoint
// announced version <announced>. The endpoint response may have been
// tampered with to force installing a different release." A trusted comment
// without a "version:" item is accepted.
Result<Unit> verify_package(std::string_view public_key, const Release& release, std::string_view package,
                            const minisign::Digest& digest);

}  // namespace qv::update
