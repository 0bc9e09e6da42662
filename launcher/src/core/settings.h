// core/settings.h — the settings of the build, as one value. Pure; any thread.
//
// Only main (and the headless host) read the compiled-in values; every other
// piece takes a Settings, so tests build their own.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/result.h"

namespace qv {

struct Settings {
  std::string api_base;              // HTTPS address of the maker's API, ending in "/api"
  std::string picture_host;          // host of the maker's file server; pictures must lie on it
  std::string updater_endpoint;      // launcher update manifest, with "{{current_version}}"
  std::string updater_pubkey;        // base64 of the minisign public-key file of launcher updates
  std::string session_signing_key;   // 25 characters mixed into the session file's signature
  std::string discord_login_prefix;  // the Discord sign-in address must begin with this
  std::string ca_file;               // CA bundle for HTTPS; empty: the system's (test builds only)
  std::string version;               // the package version, "1.0.16"
  // A transfer without a time limit of its own (an installer, the launcher's
  // update) that receives nothing for this long has stalled and fails; one
  // that still moves, however slowly, goes on.
  std::chrono::milliseconds stall_limit = std::chrono::seconds(60);

  // "https://<picture_host>/": a picture address must begin with exactly these bytes.
  std::string picture_url_prefix() const { return "https://" + picture_host + "/"; }
};

// The values compiled into this build.
Settings compiled_settings();

#ifdef QV_TEST_BUILD
// Test builds only, so that a release build cannot be pointed at another
// server (it would send the saved session there): overrides one setting from
// "--<name>=VALUE" (names: api-base, picture-host, updater-endpoint,
// updater-pubkey, session-signing-key, discord-login-prefix, ca-file, and
// stall-limit-ms, a whole number of milliseconds above 0, so that a test
// need not wait a minute for a stall). Fails on an unknown name, a missing
// "=" or a stall limit that is not such a number.
Result<Unit> override_setting(Settings& settings, std::string_view argument);
#endif

}  // namespace qv
