// platform/memory.h — fresh memory made ready before it is written.
//
// The first write to each page of a fresh block costs the writer a fault and
// the clearing of the page. For a download held whole in memory that is a
// large share of the transfer's own thread; asked for beforehand, from
// another thread, the pages are there when the bytes come. Any thread.
#pragma once

#include <cstddef>

namespace qv::platform {

// Backs the whole pages inside [data, data + size) with memory, as writing
// them would, without changing a byte: pages already there, written or not,
// stay as they are, so writes into the range may run at the same time.
// Blocks while the system clears the pages. False when the system offers no
// such request (the writes then fault their pages in as they come) or
// refuses it.
bool prepare_for_writing(const char* data, std::size_t size);

}  // namespace qv::platform
