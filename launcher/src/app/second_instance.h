// app/second_instance.h — what the running copy does when a later copy hands
// over its command line. Main thread, so it never overlaps the setup step
// (app/setup.h) or `deep_link_take`.
#pragma once

#include <string>
#include <vector>

#include "runtime/host.h"

namespace qv {

// A later copy started with `args` (program path first) in the working
// folder `cwd` (not used): brings the window forward, even without a link;
// a link among the arguments replaces any link the page has not taken and is
// announced as "qv://deep-link" with the payload null.
void on_second_instance(Host& host, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace qv
