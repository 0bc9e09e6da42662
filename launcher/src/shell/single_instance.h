// shell/single_instance.h — at most one running copy per user: a later copy
// hands its arguments and working folder to the running one and ends.
//
// The channel is a lock file and a local socket in the user's runtime folder
// ($XDG_RUNTIME_DIR, or a private folder of ours under the temporary folder
// when that is missing or not the user's own). Both descriptors are
// close-on-exec, so games and installers never inherit them. A socket left
// behind by a copy that crashed is replaced: only the lock's holder binds it.
// The running copy accepts only peers of its own user and reads at most
// kMaxHandoverBody bytes from each.
//
// `claim_single_instance` runs first in main, before GTK starts; the rest
// needs the GLib main context of the main thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "shell/handover_message.h"

namespace qv::shell {

enum class InstanceClaim {
  running_copy,  // this process is the running copy now
  handed_over,   // another copy runs and took `mine`: end with status 0, writing nothing
  on_its_own,    // the channel cannot be set up here: run without it
};

// Finds out whether a copy of `app_id` runs for this user, and if so hands it
// `args` (the program path first) and our working folder. Blocks for a short
// while when the running copy is itself still starting or just ending.
// Writes nothing to standard output or error.
InstanceClaim claim_single_instance(std::string_view app_id, std::vector<std::string> args);

// Delivers each later copy's hand-over to `deliver` on the main thread,
// through the default GLib main context, from the time the loop runs. Does
// nothing unless this process is the running copy. Main thread, once.
void listen_for_later_copies(std::function<void(Handover)> deliver);

// Stops being the running copy: a copy started from now on (a restart, an
// updated launcher) runs by itself instead of handing over to this one, which
// is about to end. Hand-overs already under way are still delivered. Any
// thread; later calls do nothing.
void release_single_instance();

// Starts a successor of this copy through `start` (an updated launcher's
// installer, which may start the new launcher at once) and gives it the
// channel: while `start` runs, later copies find nobody to hand over to and
// wait for the lock; once `start` has succeeded the lock is given up, so the
// successor becomes the running copy; when it fails, this copy takes
// hand-overs again and stays the running copy. Answers what `start` answered.
// Without the channel (not the running copy, or released) it only runs
// `start`. Any thread.
Result<Unit> hand_over_to_successor(const std::function<Result<Unit>()>& start);

}  // namespace qv::shell
