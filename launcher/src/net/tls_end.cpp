#include "net/tls_end.h"

#if defined(QV_TLS_OPENSSL)
#include <openssl/ssl.h>  // IWYU pragma: keep (its macros and constants are used; the tool credits their expansions elsewhere)

#include <map>
#include <mutex>
#elif !defined(QV_TLS_SCHANNEL)
#error "the build names libcurl's TLS library: QV_TLS_OPENSSL or QV_TLS_SCHANNEL"
#endif

namespace qv {

#if defined(QV_TLS_OPENSSL)
namespace {

// Which watch stands for each session that now carries a body. A kept
// connection's TLS context lives longer than any transfer on it, so the
// context itself points at no watch: the alert finds its watch here, and a
// watch leaves before it is gone.
struct BodySessions {
  std::mutex mutex;
  std::map<const void*, TlsEndWatch*> watches;
};

BodySessions& body_sessions() {
  // Never destroyed: the TLS layer may report while the process ends.
  static BodySessions* const sessions = new BodySessions;
  return *sessions;
}

// A session that goes leaves the table at once, so a new session that
// OpenSSL makes at the same address is never taken for the body's.
void on_session_freed(void* session, void* marked, CRYPTO_EX_DATA*, int, long, void*) {
  if (marked == nullptr) return;
  BodySessions& sessions = body_sessions();
  std::lock_guard lock(sessions.mutex);
  sessions.watches.erase(session);
}

int session_mark_index() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, on_session_freed);
  return index;
}

void on_tls_info(const SSL* ssl, int where, int alert) {
  // An alert carries its level in the high byte, its description in the low.
  if (where != SSL_CB_READ_ALERT || (alert & 0xff) != SSL_AD_CLOSE_NOTIFY) return;
  BodySessions& sessions = body_sessions();
  std::lock_guard lock(sessions.mutex);
  const auto found = sessions.watches.find(ssl);
  if (found != sessions.watches.end()) found->second->close_notify_read(ssl);
}

CURLcode on_tls_context(CURL*, void* context, void*) {
  SSL_CTX_set_info_callback(static_cast<SSL_CTX*>(context), on_tls_info);
  return CURLE_OK;
}

}  // namespace

TlsEndWatch::~TlsEndWatch() { stop_standing_for_body(); }

bool TlsEndWatch::watch(CURL* handle) {
  watching_ = curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, on_tls_context) == CURLE_OK;
  return watching_;
}

void TlsEndWatch::body_starts(CURL* handle) {
  stop_standing_for_body();
  curl_tlssessioninfo* info = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || info == nullptr ||
      info->backend != CURLSSLBACKEND_OPENSSL || info->internals == nullptr)
    return;
  auto* ssl = static_cast<SSL*>(info->internals);
  // Unmarked, a session could leave without the table hearing of it.
  if (session_mark_index() < 0 || SSL_set_ex_data(ssl, session_mark_index(), &body_sessions()) != 1) return;
  BodySessions& sessions = body_sessions();
  std::lock_guard lock(sessions.mutex);
  body_session_ = ssl;
  sessions.watches[body_session_] = this;
}

void TlsEndWatch::stop_standing_for_body() {
  if (body_session_ != nullptr) {
    BodySessions& sessions = body_sessions();
    std::lock_guard lock(sessions.mutex);
    const auto found = sessions.watches.find(body_session_);
    if (found != sessions.watches.end() && found->second == this) sessions.watches.erase(found);
  }
  body_session_ = nullptr;
  body_closed_ = false;
}

bool TlsEndWatch::body_ended_cleanly() const { return watching_ && body_session_ != nullptr && body_closed_; }

void TlsEndWatch::close_notify_read(const void* session) {
  if (session != nullptr && session == body_session_) body_closed_ = true;
}

#else  // Schannel

// Schannel fails the transfer (CURLE_RECV_ERROR) when the connection ends
// without close_notify, so a transfer that ended whole ended cleanly.
TlsEndWatch::~TlsEndWatch() = default;

bool TlsEndWatch::watch(CURL*) {
  watching_ = true;
  return true;
}

void TlsEndWatch::body_starts(CURL*) {}

bool TlsEndWatch::body_ended_cleanly() const { return watching_; }

void TlsEndWatch::close_notify_read(const void*) {}

void TlsEndWatch::stop_standing_for_body() {}

#endif

}  // namespace qv
