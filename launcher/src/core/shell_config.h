// core/shell_config.h — how the desktop shell shows the program: the window
// settings and the page's grant of shell operations. Plain data, built once
// by the application context and read by the shell. Pure; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct WindowSettings {
  std::string label;  // "main"
  std::string title;
  std::string page;  // application path of the first page, "index.html"
  int width = 0;     // client area at opening, logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centred = true;
  bool decorated = false;  // false: the page draws its own title bar
  bool resizable = true;
  struct Rgba {
    std::uint8_t red, green, blue, alpha;
  } background{0, 0, 0, 255};
};

// Shell operations the page of one window may use, by name ("window:minimize",
// "opener:open-url", ...). Only the window's local content gets them; an
// operation outside the list is refused. The program's own commands are not
// shell operations and need no grant.
struct PermissionGrant {
  std::string window_label;
  std::vector<std::string> allowed;
  // The schemes opener:open-url may hand to the default handler.
  std::vector<std::string> openable_schemes;

  bool allows(std::string_view operation) const {
    for (const auto& name : allowed)
      if (name == operation) return true;
    return false;
  }
};

}  // namespace qv
