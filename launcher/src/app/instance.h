// app/instance.h — what the running copy does at its start and when a later
// copy hands over: the URL-scheme registration and deep links from the
// command line.
//
// `app_setup` and `on_second_instance` run on the main thread, so they never
// overlap each other or `deep_link_take`.
#pragma once

#include <string>
#include <vector>

#include "runtime/host.h"

namespace qv {

// Registers the running executable as the handler of "qvgame:" links.
// Blocks while the system tools run; every failure is ignored.
void register_url_scheme();

// The setup step, once the window exists: starts `register_url_scheme` on a
// detached thread of its own, and keeps a deep link found in the program's
// own arguments (program path first) as the pending link, without an event:
// the page asks for it when it enters the app. Never fails.
void app_setup(const std::vector<std::string>& args);

// A later copy started with `args` (program path first) in the working
// folder `cwd` (not used): brings the window forward, even without a link;
// a link among the arguments replaces any link the page has not taken and is
// announced as "qv://deep-link" with the payload null.
void on_second_instance(Host& host, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace qv
