#include "app/app_context.h"

#include <cstdlib>

#include "core/app_identity.h"

namespace qv {
namespace {

// The shell operations the page's script may call, "<area>:<operation>":
// what the page uses (its title bar, drag area, idle mode, events and
// links), and the exit and restart the shell's process object offers. The
// shell has no other operations, so a wider grant would name nothing.
std::vector<std::string> main_window_operations() {
  return {"window:close",        "window:minimize",    "window:toggle-maximize", "window:internal-toggle-maximize",
          "window:is-maximized", "window:is-minimized", "window:start-dragging", "event:listen",
          "event:unlisten",      "opener:open-url",    "process:exit",           "process:restart"};
}

}  // namespace

bool is_dotted_version(std::string_view version) {
  if (version.empty() || version.front() == '.' || version.back() == '.') return false;
  char previous = '.';
  for (char c : version) {
    if (c == '.' && previous == '.') return false;
    if (c != '.' && (c < '0' || c > '9')) return false;
    previous = c;
  }
  return true;
}

AppContext build_app_context(const AssetTable& assets, const Settings& settings) {
  AppContext ctx;
  ctx.product_name = "QV-GAME";
  ctx.version = settings.version;
  if (!is_dotted_version(ctx.version)) std::abort();
  ctx.identifier = std::string(APP_IDENTIFIER);
  ctx.package = {"qv-game", "Vardel QV Team",
                 "QV-GAME \u2014 launcher for the JX live games (account, install / update, play)", ctx.version};

  ctx.window.label = "main";
  ctx.window.title = ctx.product_name;
  ctx.window.page = "index.html";
  ctx.window.width = 1280;
  ctx.window.height = 760;
  ctx.window.min_width = 860;
  ctx.window.min_height = 560;
  ctx.window.centred = true;
  ctx.window.decorated = false;
  ctx.window.resizable = true;
  ctx.window.background = {6, 6, 7, 255};

  ctx.permissions.window_label = ctx.window.label;
  ctx.permissions.allowed = main_window_operations();
  ctx.permissions.openable_schemes = {"http", "https", "mailto", "tel"};

  ctx.updater.endpoints = {settings.updater_endpoint};
  ctx.updater.pubkey = settings.updater_pubkey;

  // The page's own icon stands in for the executable's icon resource; a
  // missing one leaves the windows without a default icon.
  ctx.icon_png = lookup_asset(assets, "/assets/favicon.png");
  ctx.assets = &assets;
  return ctx;
}

}  // namespace qv
