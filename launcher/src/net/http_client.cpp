#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <new>

#include "net/tls_end.h"
#include "core/text.h"

namespace qv {
namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::uint64_t> parse_length(std::string_view text) {
  std::uint64_t value = 0;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Whether a Transfer-Encoding value ends in "chunked", the coding that
// frames the body.
bool is_chunked(const std::optional<std::string>& codings) {
  if (!codings) return false;
  std::string_view rest = *codings;
  const size_t comma = rest.rfind(',');
  if (comma != std::string_view::npos) rest.remove_prefix(comma + 1);
  return ascii_lower(trim(rest)) == "chunked";
}

using Clock = std::chrono::steady_clock;

// The state of one transfer, shared with libcurl's callbacks.
struct Transfer {
  const HttpRequest& request;
  HttpResponse& response;
  bool follows_redirects;
  std::optional<std::chrono::milliseconds> stall_limit;
  CURL* handle;
  TlsEndWatch& tls_end;
  HttpHead block;           // the header block being read
  bool in_block = false;
  bool block_is_http1 = false;
  bool head_announced = false;
  bool aborted_by_us = false;
  bool too_large = false;
  bool stalled = false;
  // When a byte last came or went; a head line or a piece of the body counts.
  Clock::time_point last_moved = Clock::now();
  curl_off_t uploaded = 0;
};

// Header lines arrive one by one; a block starts with the status line and
// ends with an empty line. Only the final block, not a 1xx (or a redirect
// that libcurl is about to follow), is the reply's head.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  t.last_moved = Clock::now();
  const std::string_view line = trim(std::string_view(data, bytes));
  if (!t.in_block) {
    // Trailer lines after a chunked body also come here; they start no head.
    if (!line.starts_with("HTTP/")) return bytes;
    t.block = HttpHead{};
    t.in_block = true;
    t.block_is_http1 = line.starts_with("HTTP/1.");
    // "HTTP/1.1 200 OK" or "HTTP/2 200"
    const size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      std::string_view rest = line.substr(space + 1);
      const size_t end = std::min(rest.find(' '), rest.size());
      if (auto code = parse_length(rest.substr(0, end))) t.block.status = static_cast<long>(*code);
    }
    return bytes;
  }
  if (!line.empty()) {
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string name = ascii_lower(trim(line.substr(0, colon)));
      std::string value(trim(line.substr(colon + 1)));
      if (name == "content-length") t.block.content_length = parse_length(value);
      t.block.headers.emplace_back(std::move(name), std::move(value));
    }
    return bytes;
  }
  t.in_block = false;
  const long status = t.block.status;
  if (status >= 100 && status < 200) return bytes;
  const bool redirect = status >= 300 && status < 400 && t.block.header("location").has_value();
  if (redirect && t.follows_redirects) return bytes;
  // HTTP/2 frames every body itself; so do a length and chunks (the last
  // coding named), and a reply that has no body at all.
  const bool has_body = status != 204 && status != 304;
  t.block.body_ends_with_connection =
      t.block_is_http1 && has_body && !t.block.content_length && !is_chunked(t.block.header("transfer-encoding"));
  t.tls_end.body_starts(t.handle);
  // A collected body of an announced length is held in one piece of memory
  // from the start, not copied each time it outgrows the last one.
  if (!t.request.sink.on_piece && t.block.content_length && *t.block.content_length <= t.request.max_body) {
    try {
      t.response.body.reserve(static_cast<size_t>(*t.block.content_length));
    } catch (const std::bad_alloc&) {
      // It grows as it arrives instead, and on_body says when it cannot.
    }
  }
  t.response.head = std::move(t.block);
  t.response.head_arrived = true;
  if (!t.head_announced) {
    t.head_announced = true;
    if (t.request.sink.on_head && !t.request.sink.on_head(t.response.head)) {
      t.aborted_by_us = true;
      return 0;  // any other count makes libcurl end the transfer
    }
  }
  return bytes;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  t.last_moved = Clock::now();
  const std::string_view piece(data, bytes);
  if (t.request.sink.on_piece) {
    if (!t.request.sink.on_piece(piece)) {
      t.aborted_by_us = true;
      return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
  }
  if (t.response.body.size() + bytes > t.request.max_body) {
    t.too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  try {
    t.response.body.append(piece);
  } catch (const std::bad_alloc&) {
    // A body the memory cannot hold is one too large, not the end of the
    // process (the exception must not cross libcurl).
    t.too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return bytes;
}

// libcurl calls this about once a second even while nothing arrives, which
// is what lets a transfer that has gone quiet end.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.request.cancel != nullptr && t.request.cancel->load()) {
    t.aborted_by_us = true;
    return 1;
  }
  const auto now = Clock::now();
  if (uploaded != t.uploaded) {
    t.uploaded = uploaded;
    t.last_moved = now;
  }
  if (t.stall_limit && now - t.last_moved > *t.stall_limit) {
    t.stalled = true;
    return 1;
  }
  return 0;
}

// The options that make a client what it is; false when libcurl refuses one.
bool apply_client_options(CURL* h, const HttpOptions& o) {
  bool ok = true;
  const auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  if (!o.user_agent.empty()) set(curl_easy_setopt(h, CURLOPT_USERAGENT, o.user_agent.c_str()));
  if (o.connect_limit) set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_limit->count())));
  if (!o.ca_file.empty()) set(curl_easy_setopt(h, CURLOPT_CAINFO, o.ca_file.c_str()));
  return ok;
}

// What every transfer of every client has, whatever its settings: no
// signals (transfers run on many threads), https only, TLS verified.
bool apply_fixed_options(CURL* h) {
  bool ok = true;
  const auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  return ok;
}

}  // namespace

bool is_https_address(std::string_view url) { return starts_with_ignoring_ascii_case(url, "https://"); }

std::optional<std::string> HttpHead::header(std::string_view lower_case_name) const {
  for (auto it = headers.rbegin(); it != headers.rend(); ++it)
    if (it->first == lower_case_name) return it->second;
  return std::nullopt;
}

// What the client keeps between requests. Each transfer borrows a handle
// that keeps its connections and its TLS sessions; a request after another
// takes the handle the last one gave back, so it goes out on the connection
// that one left open. Requests at the same time each
// hold a handle of their own: libcurl does not let concurrent threads share
// one connection cache. The share holds what threads may share under its
// locks, the DNS answers and the TLS sessions, so a second handle's new
// connection resumes the session the first one made.
struct HttpClient::Kept {
  HttpOptions options;
  bool options_accepted = false;
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;
  std::mutex idle_mutex;
  std::vector<CurlHandle> idle;  // the one given back last at the back
};

namespace {

// More handles than requests run at once would only hold idle connections.
constexpr std::size_t MAX_IDLE_HANDLES = 4;

void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* kept) {
  static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(kept)->at(data).lock();
}

void unlock_share(CURL*, curl_lock_data data, void* kept) {
  static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(kept)->at(data).unlock();
}

CURLSH* make_share(std::array<std::mutex, CURL_LOCK_DATA_LAST>& locks) {
  CURLSH* share = curl_share_init();
  if (share == nullptr) return nullptr;
  const bool ok = curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock_share) == CURLSHE_OK &&
                  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock_share) == CURLSHE_OK &&
                  curl_share_setopt(share, CURLSHOPT_USERDATA, &locks) == CURLSHE_OK &&
                  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
                  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
  if (ok) return share;
  // Without it each handle keeps its own: slower, still right.
  curl_share_cleanup(share);
  return nullptr;
}

// A handle lent to one transfer, given back clean: the options of a
// request point into it, and an idle handle must hold nothing of one.
class Lease {
 public:
  explicit Lease(HttpClient::Kept& kept) : kept_(kept) {
    {
      std::lock_guard lock(kept.idle_mutex);
      if (!kept.idle.empty()) {
        handle_ = std::move(kept.idle.back());
        kept.idle.pop_back();
      }
    }
    if (!handle_) {
      handle_.reset(curl_easy_init());
      if (handle_ && kept.share != nullptr) (void)curl_easy_setopt(handle_.get(), CURLOPT_SHARE, kept.share);
    }
  }
  ~Lease() {
    if (!handle_) return;
    // Keeps its connections, TLS sessions and share.
    curl_easy_reset(handle_.get());
    std::lock_guard lock(kept_.idle_mutex);
    if (kept_.idle.size() < MAX_IDLE_HANDLES) kept_.idle.push_back(std::move(handle_));
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  CURL* get() const { return handle_.get(); }

 private:
  HttpClient::Kept& kept_;
  CurlHandle handle_;
};

}  // namespace

HttpClient::HttpClient(const HttpOptions& options) : kept_(std::make_unique<Kept>()) {
  kept_->options = options;
  kept_->share = make_share(kept_->share_locks);
  // Whether libcurl takes these settings is known once, on the first handle.
  Lease first(*kept_);
  if (first.get() == nullptr || !apply_fixed_options(first.get())) std::abort();
  kept_->options_accepted = apply_client_options(first.get(), options);
}

HttpClient::~HttpClient() {
  kept_->idle.clear();
  if (kept_->share != nullptr) curl_share_cleanup(kept_->share);
}

HttpResponse HttpClient::perform(const HttpRequest& request) const {
  HttpResponse response;
  // libcurl reads the address up to its first NUL: what a caller checked
  // must be what is requested.
  for (const char c : request.url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      response.error = "the address holds a control character";
      return response;
    }
  }
  const Lease lease(*kept_);
  CURL* h = lease.get();
  if (h == nullptr) {
    response.error = "could not make a transfer";
    return response;
  }
  TlsEndWatch tls_end;
  // A request with a time limit of its own ends by it; one without would
  // wait for ever on a peer that went quiet without closing.
  const auto stall_limit = request.time_limit ? std::nullopt : kept_->options.stall_limit;
  Transfer transfer{request, response, request.max_redirects > 0, stall_limit, h, tls_end, {}};

  // Lines that an empty value removes: libcurl would otherwise wait for a
  // "100 Continue" before sending a post body.
  Slist headers(curl_slist_append(nullptr, "Expect:"));
  for (const auto& line : request.headers) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown == nullptr) {
      response.error = "could not build the request";
      return response;
    }
    (void)headers.release();
    headers.reset(grown);
  }

  bool ok = headers != nullptr && apply_fixed_options(h) &&
            (!kept_->options_accepted || apply_client_options(h, kept_->options));
  const auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()));
  set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()));
  if (request.method == HttpMethod::post) {
    set(curl_easy_setopt(h, CURLOPT_POST, 1L));
    set(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())));
    set(curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data()));
  } else {
    set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
  }
  if (request.max_redirects > 0) {
    set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects)));
  } else {
    set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
  }
  set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.time_limit ? static_cast<long>(request.time_limit->count()) : 0L));
  set(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header));
  set(curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer));
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer));
  // Unwatched, no body without a length of its own is ever taken for whole.
  (void)tls_end.watch(h);
  if (request.cancel != nullptr || stall_limit) {
    set(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress));
    set(curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer));
    set(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
  }
  if (!ok) {
    response.error = "could not set up the request";
    return response;
  }

  const CURLcode code = curl_easy_perform(h);
  if (code == CURLE_OK) {
    // A reply without a body still ends its head; a transfer that produced
    // none at all (it cannot, for http) counts as no answer.
    response.outcome = response.head_arrived ? HttpOutcome::complete : HttpOutcome::no_head;
    // libcurl over OpenSSL ends such a body without complaint however the
    // connection ended; without close_notify it may be any part of the whole.
    if (response.head_arrived && response.head.body_ends_with_connection && !tls_end.body_ended_cleanly()) {
      response.outcome = HttpOutcome::cut_short;
      response.error = "the connection ended without TLS close_notify";
    }
    return response;
  }
  response.error = curl_easy_strerror(code);
  if (transfer.stalled) response.error = "nothing arrived for " + std::to_string(stall_limit->count()) + " ms";
  if (transfer.aborted_by_us) response.outcome = HttpOutcome::aborted;
  else if (!response.head_arrived) response.outcome = HttpOutcome::no_head;
  else if (transfer.too_large) response.outcome = HttpOutcome::too_large;
  else response.outcome = HttpOutcome::cut_short;
  return response;
}

HttpOptions default_http_options(const Settings& settings) {
  HttpOptions options;
  options.user_agent = "QV-GAME/1.0.0";
  options.connect_limit = std::chrono::seconds(15);
  options.stall_limit = settings.stall_limit;
#ifdef QV_TEST_BUILD
  options.ca_file = settings.ca_file;
#else
  (void)settings;
#endif
  return options;
}

const HttpClient& HTTP_CLIENT(const Settings& settings) {
  // Never destroyed: transfers may still run on pool threads when the
  // process ends.
  static const HttpClient* const client = new HttpClient(default_http_options(settings));
  return *client;
}

Task<Result<HttpResponse>> fetch(const HttpClient& client, HttpRequest request) {
  auto work = [&client, request = std::move(request)] { return client.perform(request); };
  co_return co_await run_blocking(std::move(work));
}

}  // namespace qv
