#include "api/tls_end.h"

#if defined(QV_TLS_OPENSSL)
#include <openssl/ssl.h>  // IWYU pragma: keep (its macros and constants are used; the tool credits their expansions elsewhere)
#elif !defined(QV_TLS_SCHANNEL)
#error "the build names libcurl's TLS library: QV_TLS_OPENSSL or QV_TLS_SCHANNEL"
#endif

namespace qv {

#if defined(QV_TLS_OPENSSL)
namespace {

// Where a connection's TLS context keeps the watch of its transfer. libcurl
// makes a context for each connection, and a handle's connections live no
// longer than the handle, which the watch outlives.
int watch_index() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

void on_tls_info(const SSL* ssl, int where, int alert) {
  // An alert carries its level in the high byte, its description in the low.
  if (where != SSL_CB_READ_ALERT || (alert & 0xff) != SSL_AD_CLOSE_NOTIFY) return;
  auto* watch = static_cast<TlsEndWatch*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), watch_index()));
  if (watch != nullptr) watch->close_notify_read(ssl);
}

CURLcode on_tls_context(CURL*, void* context, void* watch) {
  auto* ctx = static_cast<SSL_CTX*>(context);
  // Unwatched, a body that ends with its connection is never taken for
  // whole; the connection itself goes on.
  if (watch_index() >= 0 && SSL_CTX_set_ex_data(ctx, watch_index(), watch) == 1)
    SSL_CTX_set_info_callback(ctx, on_tls_info);
  return CURLE_OK;
}

}  // namespace

bool TlsEndWatch::watch(CURL* handle) {
  watching_ = curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, on_tls_context) == CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, this) == CURLE_OK;
  return watching_;
}

void TlsEndWatch::body_starts(CURL* handle) {
  body_session_ = nullptr;
  body_closed_ = false;
  curl_tlssessioninfo* info = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &info) == CURLE_OK && info != nullptr &&
      info->backend == CURLSSLBACKEND_OPENSSL)
    body_session_ = info->internals;
}

bool TlsEndWatch::body_ended_cleanly() const { return watching_ && body_session_ != nullptr && body_closed_; }

void TlsEndWatch::close_notify_read(const void* session) {
  if (session != nullptr && session == body_session_) body_closed_ = true;
}

#else  // Schannel

// Schannel fails the transfer (CURLE_RECV_ERROR) when the connection ends
// without close_notify, so a transfer that ended whole ended cleanly.
bool TlsEndWatch::watch(CURL*) {
  watching_ = true;
  return true;
}

void TlsEndWatch::body_starts(CURL*) {}

bool TlsEndWatch::body_ended_cleanly() const { return watching_; }

void TlsEndWatch::close_notify_read(const void*) {}

#endif

}  // namespace qv
