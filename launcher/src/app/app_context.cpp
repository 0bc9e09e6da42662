#include "app/app_context.h"

#include <cstdlib>
#include <initializer_list>

#include "core/app_identity.h"

namespace qv {
namespace {

// One name per operation, "<area>:<operation>".
void add_area(std::vector<std::string>& out, std::string_view area, std::initializer_list<std::string_view> operations) {
  for (std::string_view op : operations) out.push_back(std::string(area) + ":" + std::string(op));
}

std::vector<std::string> main_window_operations() {
  std::vector<std::string> ops;
  add_area(ops, "window",
           {"close", "minimize", "toggle-maximize", "unminimize", "set-focus", "show", "start-dragging",
            "internal-toggle-maximize", "activity-name", "available-monitors", "current-monitor",
            "cursor-position", "get-all-windows", "inner-position", "inner-size", "is-always-on-top",
            "is-closable", "is-decorated", "is-enabled", "is-focused", "is-fullscreen", "is-maximizable",
            "is-maximized", "is-minimizable", "is-minimized", "is-resizable", "is-visible",
            "monitor-from-point", "outer-position", "outer-size", "primary-monitor", "scale-factor",
            "scene-identifier", "theme", "title"});
  add_area(ops, "event", {"emit", "emit-to", "listen", "unlisten"});
  add_area(ops, "app",
           {"name", "version", "identifier", "bundle-type", "shell-version", "supports-multiple-windows",
            "register-listener", "remove-listener"});
  add_area(ops, "webview", {"get-all-webviews", "webview-position", "webview-size", "internal-toggle-devtools"});
  add_area(ops, "opener", {"open-url", "reveal-item-in-dir"});
  add_area(ops, "process", {"exit", "restart"});
  add_area(ops, "updater", {"check", "download", "install", "download-and-install"});
  add_area(ops, "path",
           {"basename", "dirname", "extname", "is-absolute", "join", "normalize", "resolve", "resolve-directory"});
  add_area(ops, "image", {"new", "from-bytes", "from-path", "rgba", "size"});
  add_area(ops, "menu",
           {"new", "append", "prepend", "insert", "remove", "remove-at", "items", "get", "popup",
            "create-default", "set-as-app-menu", "set-as-window-menu", "text", "set-text", "is-enabled",
            "set-enabled", "set-accelerator", "set-as-windows-menu-for-nsapp", "set-as-help-menu-for-nsapp",
            "is-checked", "set-checked", "set-icon"});
  add_area(ops, "tray",
           {"new", "get-by-id", "remove-by-id", "set-icon", "set-menu", "set-tooltip", "set-title",
            "set-visible", "set-temp-dir-path", "set-icon-as-template", "set-show-menu-on-left-click",
            "get-rect"});
  add_area(ops, "resources", {"close"});
  return ops;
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
