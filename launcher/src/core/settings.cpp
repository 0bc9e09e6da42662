/*
 * Builds the Settings value from constants fixed at build time. In test builds only, arguments of
 * the form "--name=value" can each replace one field of it. A later call for the same name
 * replaces the value set by an earlier one.
 */
#include "core/settings.h"

#include <charconv>

#include "build_settings.h"

namespace qv {

// stall_limit is not set here, so it keeps the struct's default of 60 seconds.
Settings compiled_settings() {
  Settings s;
  s.api_base = QV_BUILD_API_BASE;
  s.picture_host = QV_BUILD_PICTURE_HOST;
  s.updater_endpoint = QV_BUILD_UPDATER_ENDPOINT;
  s.updater_pubkey = QV_BUILD_UPDATER_PUBKEY;
  s.session_signing_key = QV_BUILD_SESSION_SIGNING_KEY;
  s.discord_login_prefix = QV_BUILD_DISCORD_LOGIN_PREFIX;
  s.ca_file = QV_BUILD_CA_FILE;
  s.version = QV_BUILD_VERSION;
  return s;
}

#ifdef QV_TEST_BUILD
Result<Unit> override_setting(Settings& settings, std::string_view argument) {
  if (!argument.starts_with("--")) return fail("not a setting: " + std::string(argument));
  // The name ends at the first "=", so the value may itself hold "=": "--api-base=a=b" sets
  // api_base to "a=b", and "--=x" gives an empty name, which is unknown.
  const size_t eq = argument.find('=');
  if (eq == std::string_view::npos) return fail("a setting needs a value: " + std::string(argument));
  const std::string_view name = argument.substr(2, eq - 2);
  std::string value(argument.substr(eq + 1));
  if (name == "stall-limit-ms") {
    long long ms = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
    // The whole value must read as one number above zero: "10ms", "", "0" and "-5" all fail.
    if (error != std::errc() || end != value.data() + value.size() || ms <= 0)
      return fail("stall-limit-ms takes a whole number of milliseconds above 0: " + value);
    settings.stall_limit = std::chrono::milliseconds(ms);
    return Unit{};
  }
  struct Entry {
    std::string_view name;
    std::string Settings::*field;
  };
  // Member pointers let one loop assign any of the string fields; "version" has no entry, so it
  // cannot be overridden.
  static constexpr Entry entries[] = {
      {"api-base", &Settings::api_base},
      {"picture-host", &Settings::picture_host},
      {"updater-endpoint", &Settings::updater_endpoint},
      {"updater-pubkey", &Settings::updater_pubkey},
      {"session-signing-key", &Settings::session_signing_key},
      {"discord-login-prefix", &Settings::discord_login_prefix},
      {"ca-file", &Settings::ca_file},
  };
  for (const auto& e : entries) {
    if (e.name == name) {
      settings.*e.field = std::move(value);
      return Unit{};
    }
  }
  return fail("unknown setting: " + std::string(name));
}

#endif

}  // namespace qv
