// net/http_client.h — the back end's HTTP client on libcurl.
//
// `HTTP_CLIENT(settings)` is the one client that the back end's own requests
// share (API posts, catalogue reads, release manifests, installer and
// picture downloads). It is built on first use and never
// destroyed. Every request it makes carries the User-Agent "QV-GAME/1.0.0",
// must connect within 15 s, speaks only https (also after a redirect), keeps
// TLS verification on, never follows a redirect unless the request asks for
// it, sends no "Expect: 100-continue" and has no cookie engine. A request
// without a time limit of its own ends once nothing has moved for
// `Settings::stall_limit`. In a test
// build `Settings::ca_file`, when set, is the only trusted CA bundle.
//
// A client with other settings (the launcher's self-update: its own user
// agent, no time limit) is an `HttpClient` built from its own `HttpOptions`;
// keep it in a function-local static of its own, like HTTP_CLIENT.
//
// A client keeps its connections and TLS sessions between requests: a
// request after another goes out on the connection the last one left open,
// which needs no handshake and no reading of the CA file, and a new
// connection resumes a TLS session the client already has. (The libcurl of
// these builds reads the CA file again for each new connection.) Every
// limit and rule above holds for each request, whether its connection is
// new or kept.
//
// Threads: `perform` blocks, so it runs on the blocking pool, never on the
// runtime's workers: `co_await fetch(client, request)` does that, or call
// `perform` inside `run_blocking`. Requests on one client run at once, as
// many as the blocking pool has threads; each has its own transfer and its
// own connection. The callbacks of a request run on the thread that
// performs it.
//
// Nothing here logs a request or reply: bodies may hold the session.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "runtime/runtime.h"

namespace qv {

enum class HttpMethod { get, post };

// Whether the client reaches this address at all: its scheme is https, in
// any letter case (a URL's scheme is, and libcurl's check is). The client
// refuses any other address itself, as no_head; a caller whose failure must
// say why asks first. The one rule of the scheme for every request.
bool is_https_address(std::string_view url);

// The redirects a request for a file on a file server (a release manifest,
// an installer) follows: such a server may hand it on to another https host.
inline constexpr int FILE_REDIRECT_LIMIT = 10;

// The final (non-1xx) response head.
struct HttpHead {
  long status = 0;
  // Header lines in arrival order, names lower-cased, values trimmed.
  std::vector<std::pair<std::string, std::string>> headers;
  // The announced body length; nothing when the reply announced none (or an
  // unreadable one).
  std::optional<std::uint64_t> content_length;
  // The body has no length of its own (HTTP/1 without Content-Length or
  // chunked framing): it ends where the connection ends, and is whole only
  // when the server ended TLS with close_notify (else `cut_short`).
  bool body_ends_with_connection = false;

  // The status is 2xx: the server gives what was asked for.
  bool is_success() const { return status >= 200 && status <= 299; }
  // The value of the last header of that (lower-case) name; nothing when absent.
  std::optional<std::string> header(std::string_view lower_case_name) const;
};

// Where a streamed body goes. Both run on the performing thread; either may
// return false to abort the transfer (the outcome is then `aborted`).
struct HttpBodySink {
  // Once, as soon as the final head has arrived (before any piece of the
  // body). Optional.
  std::function<bool(const HttpHead& head)> on_head;
  // Each piece of the body as it arrives, in order. Required for streaming.
  std::function<bool(std::string_view piece)> on_piece;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::get;
  std::string url;                   // https://… without control characters, else no_head
  std::vector<std::string> headers;  // extra header lines, "Name: value"
  std::string body;                  // sent with a post (may be empty); ignored for a get
  // Limit for the whole exchange, connect included; nothing: no limit.
  std::optional<std::chrono::milliseconds> time_limit;
  // Redirects the request may follow (https only). 0: a 3xx is the answer.
  // Posts should keep 0, so a body with the session never goes elsewhere.
  int max_redirects = 0;
  // When `sink.on_piece` is set the body is streamed to it and
  // HttpResponse::body stays empty; otherwise the body is collected, up to
  // `max_body` bytes (more, or more than the memory can hold, ends the
  // transfer as `too_large`).
  HttpBodySink sink;
  std::size_t max_body = 16 * 1024 * 1024;
  // Set from any thread to abort the transfer soon (outcome `aborted`).
  // Borrowed: it must outlive the request.
  const std::atomic<bool>* cancel = nullptr;
};

enum class HttpOutcome {
  complete,   // the whole reply arrived (any status)
  no_head,    // no final response head arrived: no connection, TLS failure,
              // connect, time or stall limit, refused URL, any transport failure
  cut_short,  // the head arrived, then the body failed: connection closed
              // early, fewer bytes than announced, a body without a length
              // whose connection ended without TLS close_notify, the time
              // or stall limit
  too_large,  // a collected body went past max_body or the memory
  aborted,    // a sink callback returned false, or `cancel` was set
};

struct HttpResponse {
  HttpOutcome outcome = HttpOutcome::no_head;
  bool head_arrived = false;  // true for every outcome but no_head (and an abort before the head)
  HttpHead head;              // valid when head_arrived
  std::string body;           // the collected body (not when streamed); partial unless complete
  std::string error;          // libcurl's description of a failure; for diagnostics only

  bool complete() const { return outcome == HttpOutcome::complete; }
};

struct HttpOptions {
  std::string user_agent;  // empty: no User-Agent header
  // Limit for making the connection; nothing: none.
  std::optional<std::chrono::milliseconds> connect_limit;
  std::string ca_file;  // empty: the system's CA bundle
  // A request without a time limit of its own fails when no byte comes or
  // goes for this long (before the head: no_head; after it: cut_short); a
  // slow transfer that still moves is never ended. Nothing: no such limit.
  std::optional<std::chrono::milliseconds> stall_limit;
};

class HttpClient {
 public:
  // Builds a client with these settings; when libcurl refuses one of them,
  // a client with libcurl's defaults (no user agent, no connect limit) is
  // built instead. libcurl that cannot make a handle at all ends the process.
  explicit HttpClient(const HttpOptions& options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Runs one request to its end. Blocks: blocking pool only.
  HttpResponse perform(const HttpRequest& request) const;

  // What the client keeps between requests (net/http_client.cpp).
  struct Kept;

 private:
  std::unique_ptr<Kept> kept_;
};

// The settings of HTTP_CLIENT ("QV-GAME/1.0.0", 15 s to connect, the
// settings' stall limit, the test CA).
HttpOptions default_http_options(const Settings& settings);

// HTTP_CLIENT, built from the first caller's settings (later callers wait for
// it and share it). Any thread.
const HttpClient& HTTP_CLIENT(const Settings& settings);

// `client.perform(request)` on the blocking pool, awaited. The client must
// live until the process ends (HTTP_CLIENT and other function-local statics
// do); the request is owned by the transfer. Fails with the system's text
// only when the pool cannot run the transfer; the caller's command then
// fails with that text.
Task<Result<HttpResponse>> fetch(const HttpClient& client, HttpRequest request);

}  // namespace qv
