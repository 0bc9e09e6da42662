// update/updater.h — the launcher's updater: the manifest check, the
// package download with its progress, and starting the installer.
//
// Blocking: every function here except the pure ones runs on the blocking
// pool. The updater has its own HTTP client (its own user agent, no time
// limit), not the shared HTTP_CLIENT. Failure texts are the updater's own,
// in English; the commands put their Thai prefix in front where they do.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_buffer.h"
#include "core/result.h"
#include "core/settings.h"
#include "net/hashed_download.h"
#include "runtime/host.h"
#include "update/manifest.h"
#include "update/semver.h"

namespace qv::update {

struct Updater {
  std::vector<std::string> endpoints;           // with their template values filled in
  SemVer current;                               // the running version
  std::string current_text;                     // as configured ("1.0.16")
  std::string public_key;                       // base64 of the minisign public-key file
  std::vector<std::string> launcher_arguments;  // passed on to the installer
  std::string ca_file;                          // test builds: the only trusted CA
  std::chrono::milliseconds stall_limit{};      // a transfer that moves nothing this long fails
};

// An updater from the settings. Fails with "the updater has no endpoint",
// "the updater endpoint is not an HTTPS address" or "the running version
// `<v>` is not a semantic version". Pure.
Result<Updater> make_updater(const Settings& settings, std::vector<std::string> launcher_arguments);

// Asks each endpoint in turn (GET, Accept "application/json"; no time limit
// but the stall limit, connecting included). 204: no
// update. Another 2xx: its body must be a valid manifest (else that
// manifest's failure). Any other status: the next endpoint. A transfer
// failure is remembered and the next endpoint tried; after the last one the
// remembered failure is the answer, or "Could not fetch a valid release JSON
// from the remote" when none was read. Only a version above the running one
// is a release. Blocking.
Result<std::optional<Release>> check(const Updater& updater);

// The package of the release (GET, Accept "application/octet-stream", no
// time limit but the stall limit), held in memory and hashed as it arrives
// (HashedDownload): reserved once from an announced length, else grown in
// bounded steps. For each piece, when the
// reply announced its length, `host` gets "qv://self-update" with the
// percentage so far. Fails with "`Download request failed with status: 404
// Not Found`" (any status outside 2xx), when the transfer fails, stalls or
// breaks off, or with "the update package is too large to hold in memory".
// Blocking.
Result<HashedBytes> download(const Updater& updater, const Release& release, Host& host);

// The status failure of a download: the code and its standard reason phrase
// in backticks. Pure.
std::string download_status_failure(long status);

// Starts the installer held in `package` and ends the process with status
// 0; returns only with a failure: "invalid updater binary format" (a package
// this system cannot start, or a zip holding none), a damaged archive, or the
// system's text when the installer cannot be written or started. Nothing is
// left behind on failure. The start goes through the host's
// start_successor, so the single-instance lock passes on only once the
// installer has started. Blocking.
Result<Unit> install(const Updater& updater, ByteBuffer package, Host& host);

}  // namespace qv::update
