// shell/gtk/bridge.h — the shell side of the bridge: the page's messages to
// the shell (commands and shell operations) and events to the page. Main
// thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "core/json.h"
#include "shell/gtk/window.h"

namespace qv::shell {

// Adds the bridge script and its message handler to `content`. Messages are
// taken only from the top frame of the app's own origin (the script's token,
// the view's address) and shell operations only when the grant allows them.
void install_bridge(WebKitUserContentManager* content, const PermissionGrant& grant);

// Delivers an event to the page of `w`. Main thread: callers from other
// threads go through the main queue.
void deliver_event(MainWindow& w, std::string_view name, const ordered_json& payload);

}  // namespace qv::shell
