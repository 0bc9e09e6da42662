// shell/gtk/bridge_script.h — the page side of the bridge: the script that
// defines `__SHELL__` at document start in the top frame of the app's own
// origin. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::shell {

// The message handler the bridge posts to, and the page-wide function through
// which the shell delivers events.
inline constexpr std::string_view BRIDGE_HANDLER = "qvshell";
inline constexpr std::string_view EVENT_FUNCTION = "__SHELL_EVENT__";
// The internal event behind onResized.
inline constexpr std::string_view RESIZED_EVENT = "shell://resized";

// The bridge script with `token` built in: only messages that carry it are
// taken, so a frame of another origin (which cannot read the top frame's
// script) cannot call the shell. Links of the `openable` schemes ("https")
// that ask for a new window go to the default handler.
std::string bridge_script(std::string_view token, const std::vector<std::string>& openable);

}  // namespace qv::shell
