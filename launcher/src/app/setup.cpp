#include "app/setup.h"

#include "app/deep_link.h"
#include "platform/executable.h"
#include "platform/thread.h"
#include "platform/url_scheme.h"

namespace qv {

void register_url_scheme() {
  if (const auto exe = platform::running_executable()) platform::register_url_scheme_handler(*exe);
}

void app_setup(const std::vector<std::string>& args) {
  // Detached: nobody waits for the system tools. When no thread can be made
  // the registration is skipped: the scheme stays as an earlier start left
  // it, and the launcher runs on.
  (void)platform::start_detached_thread(register_url_scheme);
  if (auto link = parse_link(args)) keep_deep_link(std::move(*link));
}

}  // namespace qv
