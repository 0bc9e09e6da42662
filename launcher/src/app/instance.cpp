#include "app/instance.h"

#include <thread>

#include "app/deep_link.h"
#include "platform/executable.h"
#include "platform/url_scheme.h"

namespace qv {

void register_url_scheme() {
  if (const auto exe = platform::running_executable()) platform::register_url_scheme_handler(*exe);
}

void app_setup(const std::vector<std::string>& args) {
  // Detached: nobody waits for the system tools; a failure to start the
  // thread throws out of here and ends the process, as it should.
  std::thread(register_url_scheme).detach();
  if (auto link = parse_link(args)) keep_deep_link(std::move(*link));
}

void on_second_instance(Host& host, const std::vector<std::string>& args, const std::string&) {
  host.bring_window_forward();
  auto link = parse_link(args);
  if (!link) return;
  keep_deep_link(std::move(*link));
  host.emit("qv://deep-link", nullptr);
}

}  // namespace qv
