/*
 * Handles a later copy's handover: brings the window forward, then keeps any deep link and
 * announces it to the page.
 */
#include "app/second_instance.h"

#include "app/deep_link.h"

namespace qv {

void on_second_instance(Host& host, const std::vector<std::string>& args, const std::string&) {
  host.bring_window_forward();
  auto link = parse_link(args);
  if (!link) return;
  keep_deep_link(std::move(*link));
  host.emit("qv://deep-link", nullptr);
}

}  // namespace qv
