// app/setup.h — what the running copy does once its window exists: the
// URL-scheme registration and the deep link from its own command line.
//
// `app_setup` runs on the main thread, so it never overlaps the
// second-instance callback (app/second_instance.h) or `deep_link_take`.
#pragma once

#include <string>
#include <vector>

namespace qv {

// Registers the running executable as the handler of "qvgame:" links.
// Blocks while the system tools run; every failure is ignored.
void register_url_scheme();

// The setup step, once the window exists: starts `register_url_scheme` on a
// detached thread of its own, and keeps a deep link found in the program's
// own arguments (program path first) as the pending link, without an event:
// the page asks for it when it enters the app. Never fails.
void app_setup(const std::vector<std::string>& args);

}  // namespace qv
