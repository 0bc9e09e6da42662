// platform/instance_channel_os.h — what each system's single-instance channel
// provides to the claim shared by both (platform/instance_channel.cpp), and
// the rules both keep alike. Internal to the channel.
#pragma once

#include <string_view>

namespace qv::platform::instance_os {

// The one byte the running copy answers once it holds a hand-over.
inline constexpr char ACK_BYTE = 'A';
// A running copy busy elsewhere still answers within this; a later copy that
// hears nothing by then counts its message as taken.
inline constexpr int ACK_WAIT_MS = 15000;
// A peer that connects and then stalls is dropped this long after it connected.
inline constexpr int READ_LIMIT_MS = 10000;

// Finds the channel's names for this user; false when there are none.
bool open_channel(std::string_view app_id);

enum class Lock {
  ours,      // held now, and the listener is set up: we are the running copy
  held,      // another copy has it (or is just giving it up)
  unusable,  // the channel cannot work here
};
Lock try_to_lock();

enum class Delivery { delivered, no_listener, lost };
// One attempt to give `message` to the copy that listens.
Delivery hand_over(std::string_view message);

// Drops what open_channel set up, when we did not become the running copy.
void close_channel();

}  // namespace qv::platform::instance_os
