// platform/instance_channel.h — the system's side of "one running copy per
// user": a claim that only one process of this user can hold, and a local
// channel through which a later copy hands the holder one message and waits
// for its acknowledgement.
//
// Linux: a lock file and a Unix socket in the user's runtime folder
// ($XDG_RUNTIME_DIR, or a private folder of ours under the temporary folder
// when that is missing or not the user's own), both close-on-exec; a socket
// left behind by a copy that crashed is replaced, since only the lock's
// holder binds it. Windows: a named mutex and a named pipe whose names hold
// the user's security identifier, the pipe open to the current user alone and
// to local clients only. On both, each side checks that the other runs as
// this user, the running copy reads at most MAX_HANDOVER_BODY bytes of body
// from a peer and drops one that stalls, and handles are never inherited by
// games and installers.
#pragma once

#include <functional>
#include <string_view>

#include "core/handover_message.h"
#include "core/result.h"

namespace qv::platform {

enum class InstanceClaim {
  running_copy,  // this process is the running copy now
  handed_over,   // another copy runs and took the message: end, writing nothing
  on_its_own,    // the channel cannot be set up here: run without it
};

// Becomes the running copy of `app_id` for this user, or hands `message` (a
// whole message of core/handover_message) to the copy that is. Blocks for a
// short while when the running copy is itself still starting or just
// ending. Once, before listening.
InstanceClaim claim_instance(std::string_view app_id, std::string_view message);

// Passes each later copy's hand-over to `deliver`, which must not block for
// long: the later copy gets its acknowledgement once `deliver` returns.
// Linux calls it on the main thread, through the default GLib main context,
// from the time that loop runs: the socket is watched by the loop the window
// already runs, so no thread is needed and a hand-over lands where the
// window lives. Windows calls it on a thread of the channel's: the Windows
// build has no GLib loop, and waiting for a pipe's client blocks, so each
// hand-over is read and delivered on a thread of the channel's own. Hand-overs
// that arrived since the claim are delivered too. Does nothing unless this
// process is the running copy. Once.
void listen_for_later_copies(std::function<void(Handover)> deliver);

// Stops being the running copy: a copy started from now on runs by itself.
// Hand-overs already under way are still delivered. Any thread; later calls
// do nothing.
void release_instance();

// Runs `start` (which starts a successor) while later copies find nobody to
// hand over to and wait for the claim; once it has succeeded the claim is
// given up so the successor takes it; when it fails, this copy takes
// hand-overs again. Answers what `start` answered. Without the claim it only
// runs `start`. Any thread.
Result<Unit> hand_over_to_successor(const std::function<Result<Unit>()>& start);

}  // namespace qv::platform
