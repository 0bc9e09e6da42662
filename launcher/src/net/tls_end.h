// net/tls_end.h — whether the server ended the TLS session that carried a
// body with close_notify. A body with no length of its own (HTTP/1 without
// Content-Length or chunked framing) ends where the connection ends, and
// only close_notify tells that end from a cut: libcurl over OpenSSL reports
// both as a whole transfer, while Schannel fails the transfer itself when
// the connection ends without it.
//
// One watch per transfer, on the thread that performs it. Connections
// outlive transfers (the client keeps them), so the TLS layer never holds a
// watch: a watch stands for the body's session from `body_starts` until it
// is destroyed, and a close_notify read on a kept connection between
// transfers reaches no one.
#pragma once

#include <curl/curl.h>

#include <atomic>

namespace qv {

class TlsEndWatch {
 public:
  TlsEndWatch() = default;
  ~TlsEndWatch();
  TlsEndWatch(const TlsEndWatch&) = delete;
  TlsEndWatch& operator=(const TlsEndWatch&) = delete;

  // Asks the handle's TLS layer to report each close_notify it reads, on
  // every connection the handle makes. False when libcurl refuses: then no
  // session is ever taken for one that ended cleanly.
  bool watch(CURL* handle);
  // The body comes over the connection this handle uses now, new or kept:
  // call when its final head arrives. A close_notify read on any other
  // connection (a redirect's, or an older one being closed) says nothing of
  // the body.
  void body_starts(CURL* handle);
  // Whether the session of the body's connection ended with close_notify.
  bool body_ended_cleanly() const;

  // The TLS layer's report: this session read the peer's close_notify.
  void close_notify_read(const void* session);

 private:
  void stop_standing_for_body();

  bool watching_ = false;
  const void* body_session_ = nullptr;
  // Set by the TLS layer under the table's lock, read by the transfer.
  std::atomic<bool> body_closed_ = false;
};

}  // namespace qv
