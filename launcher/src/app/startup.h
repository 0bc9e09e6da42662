// app/startup.h — process-wide preparation that must happen before any
// thread starts or any command runs. Main thread, once.
#pragma once

namespace qv {

// Initialises the libraries that need it before threads exist (libcurl,
// libsodium). Aborts when they cannot be initialised.
void prepare_process();

// Removes what an earlier run ended mid-write left behind: the saved
// session's temporary files. Only in the copy that runs (after the
// single-instance claim), before any command.
void remove_leftovers_of_earlier_runs();

}  // namespace qv
