/*
 * Prepares process-wide libraries before any thread starts, and clears the saved session's
 * temporary files left by an interrupted earlier run.
 */
#include "app/startup.h"

#include <curl/curl.h>
#include <sodium.h>

#include <cstdlib>

#include "api/saved_session.h"

namespace qv {

void prepare_process() {
  // The process cannot run without these libraries, so either failure ends it at once.
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) std::abort();
  if (sodium_init() < 0) std::abort();
}

void remove_leftovers_of_earlier_runs() { remove_stale_session_temporaries(); }

}  // namespace qv
