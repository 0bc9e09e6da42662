/*
 * Makes the web view trust certificates signed by a test CA, in a WebKit that accepts only
 * per-host certificate exceptions. At start-up, trust_test_ca connects to each https server itself
 * over TLS, sets the CA as the connection's database before the handshake, and allows the peer
 * certificate of each connection that succeeds. A shared Round counts these fetches and runs its
 * callback when the last one ends. Later, trust_test_ca_later keeps a LateTrust on the view and
 * watches each resource's TLS failures. It allows a certificate that verifies against the CA once
 * per host, then schedules a single reload of the app page through the shell.
 */
#include "shell/gtk/test_build/test_ca.h"

#include <gio/gio.h>

#include <memory>
#include <set>
#include <utility>

#include "shell/gtk/navigation.h"
#include "shell/gtk/window.h"

namespace qv::shell {
namespace {

// A fetch that hangs must not hold the page back for long.
constexpr guint CONNECT_SECONDS = 5;

// Shared by every probe of one start-up check; it holds a reference to the context and owns the
// CA, and releases both when the last Probe lets it go.
struct Round {
  Round(WebKitWebContext* c, GTlsDatabase* db, std::function<void()> then)
      : context(WEBKIT_WEB_CONTEXT(g_object_ref(c))), ca(db), done(std::move(then)) {}
  Round(const Round&) = delete;
  Round& operator=(const Round&) = delete;
  WebKitWebContext* context;
  GTlsDatabase* ca;  // owned
  std::function<void()> done;
  int pending = 0;

  ~Round() {
    g_object_unref(ca);
    g_object_unref(context);
  }
};

struct Probe {
  std::shared_ptr<Round> round;
  std::string host;
};

// done runs once, when the count reaches zero; with no usable https address, the guard count held
// by trust_test_ca is the only one, and done runs before that function returns.
void finish_one(const std::shared_ptr<Round>& round) {
  if (--round->pending == 0) round->done();
}

// The CA is set before the handshake, so the connection verifies the server
// against it alone.
void on_client_event(GSocketClient*, GSocketClientEvent event, GSocketConnectable*, GIOStream* connection,
                     gpointer data) {
  if (event == G_SOCKET_CLIENT_TLS_HANDSHAKING && G_IS_TLS_CONNECTION(connection))
    g_tls_connection_set_database(G_TLS_CONNECTION(connection), static_cast<Round*>(data)->ca);
}

void on_connected(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes the probe back so that it, and its share of the round, is freed on every path.
  std::unique_ptr<Probe> probe(static_cast<Probe*>(data));
  GSocketConnection* connection = g_socket_client_connect_finish(G_SOCKET_CLIENT(source), result, nullptr);
  // A failed connection, including one whose handshake the CA did not verify, allows nothing but
  // still counts as answered.
  if (connection != nullptr) {
    // With TLS on, the client hands back a TCP wrapper around the TLS stream, so the peer
    // certificate is read from the wrapper's base stream.
    GIOStream* tls = G_IS_TCP_WRAPPER_CONNECTION(connection)
                         ? g_tcp_wrapper_connection_get_base_io_stream(G_TCP_WRAPPER_CONNECTION(connection))
                         : nullptr;
    GTlsCertificate* certificate =
        tls != nullptr && G_IS_TLS_CONNECTION(tls) ? g_tls_connection_get_peer_certificate(G_TLS_CONNECTION(tls)) : nullptr;
    if (certificate != nullptr)
      webkit_web_context_allow_tls_certificate_for_host(probe->round->context, certificate, probe->host.c_str());
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    g_object_unref(connection);
  }
  // The client was made for this one fetch and is released here, after its connection has
  // finished.
  g_object_unref(source);
  finish_one(probe->round);
}

// What a window remembers for the checks after start-up; kept on its view.
struct LateTrust {
  explicit LateTrust(GTlsDatabase* db) : ca(db) {}
  LateTrust(const LateTrust&) = delete;
  LateTrust& operator=(const LateTrust&) = delete;
  ~LateTrust() { g_object_unref(ca); }
  GTlsDatabase* ca;  // owned
  std::set<std::string> allowed;  // hosts allowed after a refusal
  bool reload_pending = false;
};

constexpr const char* LATE_TRUST_KEY = "qv-late-trust";

std::string host_of(const char* address) {
  GUri* uri = address != nullptr ? g_uri_parse(address, G_URI_FLAGS_NONE, nullptr) : nullptr;
  if (uri == nullptr) return {};
  const char* host = g_uri_get_host(uri);
  // Only https addresses give a host; any other address gives "" and is never looked at again.
  std::string out = host != nullptr && g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0 ? host : "";
  g_uri_unref(uri);
  return out;
}

bool signed_by_ca(GTlsDatabase* ca, GTlsCertificate* certificate, const std::string& host) {
  // Port 443 only fills the identity; the check compares the certificate's names with the host.
  GSocketConnectable* identity = g_network_address_new(host.c_str(), 443);
  const GTlsCertificateFlags problems =
      g_tls_database_verify_chain(ca, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity, nullptr,
                                  G_TLS_DATABASE_VERIFY_NONE, nullptr, nullptr);
  g_object_unref(identity);
  // Any flag at all, such as an expired certificate or one with a wrong name, counts as a refusal.
  return problems == 0;
}

void on_resource_tls_errors(WebKitWebResource* resource, GTlsCertificate* certificate, GTlsCertificateFlags,
                            gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(data);
  auto* trust = static_cast<LateTrust*>(g_object_get_data(G_OBJECT(view), LATE_TRUST_KEY));
  const std::string host = host_of(webkit_web_resource_get_uri(resource));
  // Once per host: a certificate that still fails after it was allowed
  // must not load the page again and again.
  if (trust == nullptr || host.empty() || trust->allowed.count(host) != 0 ||
      !signed_by_ca(trust->ca, certificate, host))
    return;
  trust->allowed.insert(host);
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), certificate, host.c_str());
  // Every picture refused so far is loaded again; one reload serves them all.
  if (trust->reload_pending) return;
  trust->reload_pending = true;
  // The reload waits for an idle moment and holds a reference to the view until then; the flag is
  // cleared when the reload runs, so a later refusal for a new host can schedule another.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE,
                  [](gpointer v) -> gboolean {
                    auto* web_view = WEBKIT_WEB_VIEW(v);
                    if (auto* t = static_cast<LateTrust*>(g_object_get_data(G_OBJECT(web_view), LATE_TRUST_KEY)))
                      t->reload_pending = false;
                    // Through the shell: the main frame shows only a load it asked for.
                    if (MainWindow* w = main_window(); w != nullptr && w->view == web_view) load_app_page(*w);
                    return G_SOURCE_REMOVE;
                  },
                  g_object_ref(view), g_object_unref);
}

void on_resource_load_started(WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest*, gpointer) {
  // Connected with the view as the object, so the handler goes away when the view is finalised
  // before the resource fails.
  g_signal_connect_object(resource, "failed-with-tls-errors", G_CALLBACK(on_resource_tls_errors), view,
                          static_cast<GConnectFlags>(0));
}

}  // namespace

void trust_test_ca_later(WebKitWebView* view, const std::string& ca_file) {
  // A CA file that does not load leaves the view as it was, and no watching starts.
  GTlsDatabase* ca = g_tls_file_database_new(ca_file.c_str(), nullptr);
  if (ca == nullptr) return;
  g_object_set_data_full(G_OBJECT(view), LATE_TRUST_KEY, new LateTrust(ca),
                         [](gpointer t) { delete static_cast<LateTrust*>(t); });
  g_signal_connect(view, "resource-load-started", G_CALLBACK(on_resource_load_started), nullptr);
}

void trust_test_ca(WebKitWebContext* context, const std::string& ca_file, const std::vector<std::string>& addresses,
                   std::function<void()> done) {
  GTlsDatabase* ca = g_tls_file_database_new(ca_file.c_str(), nullptr);
  if (ca == nullptr) {
    // Without a CA, the page still loads, because done runs at once.
    done();
    return;
  }
  auto round = std::make_shared<Round>(context, ca, std::move(done));
  round->pending = 1;  // held until every fetch has started
  for (const auto& address : addresses) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) continue;
    const char* host = g_uri_get_host(uri);
    // An address without a port uses 443.
    const int port = g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : 443;
    if (host != nullptr && g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0) {
      GSocketClient* client = g_socket_client_new();
      g_socket_client_set_tls(client, TRUE);
      g_socket_client_set_timeout(client, CONNECT_SECONDS);
      // The handler gets a raw pointer; each probe keeps the round alive until its connect
      // callback has run.
      g_signal_connect(client, "event", G_CALLBACK(on_client_event), round.get());
      ++round->pending;
      g_socket_client_connect_to_host_async(client, host, static_cast<guint16>(port), nullptr, on_connected,
                                            new Probe{round, host});
    }
    g_uri_unref(uri);
  }
  finish_one(round);
}

}  // namespace qv::shell
