// app/startup.h — process-wide preparation that must happen before any
// thread starts. Main thread, once.
#pragma once

namespace qv {

// Initialises the libraries that need it before threads exist (libcurl,
// libsodium). Aborts when they cannot be initialised.
void prepare_process();

}  // namespace qv
