// update/manifest.h — the launcher's update manifest, as the maker's file
// server publishes it. Pure; any thread.
//
// A JSON object: "version" (or "name" in its place), optional "notes" and
// "pub_date", and either "platforms" (platform name -> {"url","signature"})
// or a top-level "url" and "signature". Other keys are ignored; a key given
// twice anywhere is refused, since two readers could take different ones.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "update/semver.h"

namespace qv::update {

// The platform names this launcher looks for, in order of preference.
inline constexpr std::string_view PLATFORM_NAMES[] = {"windows-x86_64-nsis", "windows-x86_64"};

struct Release {
  SemVer version;
  std::string version_text;          // the version printed back ("1.0.17")
  std::optional<std::string> notes;  // nothing when absent or null
  std::string url;                   // the package's absolute address
  std::string signature;             // base64 of the package's minisign signature file
};

// Reads a manifest body and picks this launcher's package, whether or not
// the release is newer. Failure texts (English, shown unchanged):
//   "the updater response is not valid JSON"
//   "the updater response is not a JSON object"
//   "the updater response holds a key twice"
//   "the `version` field was not set on the updater response"
//   "the `version` field of the updater response is not a semantic version"
//   "the `notes` field of the updater response is not a text"
//   "the `pub_date` field of the updater response is not an RFC 3339 date and time"
//   "the `platforms` field of the updater response is not an object"
//   "the platform `<name>` on the updater response needs a `url` address and a `signature` text"
//   "none of the platforms `windows-x86_64-nsis`, `windows-x86_64` was found on the response `platforms` object"
//   "the `url` field was not set on the updater response"
//   "the `signature` field was not set on the updater response"
//   "the `url` field of the updater response is not an absolute address"
//   "the `signature` field of the updater response is not a text"
Result<Release> read_manifest(std::string_view body);

}  // namespace qv::update
