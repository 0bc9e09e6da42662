// shell/gtk/test_build/test_ca.h — test builds: the web view trusts what the run's test
// CA signed, as the back end does. WebKitGTK 4.1 takes no CA of its own, only
// a certificate allowed for a host: so each named server's certificate is
// fetched, verified against the CA (chain, expiry, the host's name) and, when
// it passes, allowed for that host. A server that was down at start is
// checked again when the page first fails to reach it. Main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace qv::shell {

// Checks the servers of `addresses` ("https://host[:port]/...") against the
// CA bundle `ca_file` and allows each certificate that passes in `context`;
// `done` runs once every server has answered or failed (a server that is
// down, or a certificate the CA did not sign, is simply not trusted).
void trust_test_ca(WebKitWebContext* context, const std::string& ca_file, const std::vector<std::string>& addresses,
                   std::function<void()> done);

// From now on, a load of `view` refused for its certificate is looked at
// again: when the certificate chains to the CA of `ca_file` and names the
// host, it is allowed for that host and the page is loaded again, once per
// host (a server first reached after start-up, such as one that was down).
// Any other refused certificate stays refused.
void trust_test_ca_later(WebKitWebView* view, const std::string& ca_file);

}  // namespace qv::shell
