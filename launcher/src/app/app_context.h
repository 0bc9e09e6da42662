// app/app_context.h — what the launcher knows about itself before it runs:
// identity, package information, the window "main", the page's grant of shell
// operations, the updater's settings and the page's files. Built once on the
// start-up thread; read-only afterwards, any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/assets.h"
#include "core/settings.h"
#include "core/shell_config.h"

namespace qv {

struct PackageInfo {
  std::string name;
  std::string authors;
  std::string description;
  std::string version;
};

struct UpdaterSettings {
  // "{{current_version}}" in an endpoint is replaced by the running version.
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of a minisign public-key file
};

struct AppContext {
  std::string product_name;  // also the window title
  std::string version;       // dotted numbers, "1.0.16"
  std::string identifier;    // names the application's data folder
  PackageInfo package;
  WindowSettings window;
  PermissionGrant permissions;
  UpdaterSettings updater;
  std::optional<std::string> icon_png;  // the windows' default icon; none when it does not load
  const AssetTable* assets = nullptr;
};

// The context for this build: fixed values, the updater's endpoint and key
// from `settings`, and the page's files from `assets`. Cannot fail on a
// correct build; a version that is not dotted numbers is a bug and aborts.
AppContext build_app_context(const AssetTable& assets, const Settings& settings);

// True when `version` is one or more decimal numbers joined by single dots.
bool is_dotted_version(std::string_view version);

}  // namespace qv
