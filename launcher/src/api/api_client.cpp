#include "api/api_client.h"

#include <chrono>
#include <utility>
#include <vector>

#include "api/api_rules.h"
#include "api/saved_session.h"
#include "net/http_client.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// Replies of the API are small; a body past this is no reply of ours.
constexpr std::size_t MAX_REPLY_BYTES = 8 * 1024 * 1024;

std::optional<json> reply_value(const HttpResponse& response) {
  if (!response.complete()) return std::nullopt;
  return parse_json(response.body);
}

}  // namespace

Task<Result<json>> api_call(const Settings& settings, std::string path, std::optional<json> body) {
  if (!is_api_path(path, ApiMethod::post)) co_return fail(std::string(BAD_PATH));
  const std::optional<std::string> carried = load_saved_session(settings);

  HttpRequest request;
  request.method = HttpMethod::post;
  request.url = settings.api_base + path;
  request.headers = {"Content-Type: application/json"};
  request.body = to_text(request_object(body, carried));
  request.time_limit = 30s;
  request.max_body = MAX_REPLY_BYTES;
  const auto fetched = co_await fetch(HTTP_CLIENT(settings), std::move(request));
  if (!fetched) co_return fetched.failure();
  const HttpResponse& response = *fetched;

  const bool is_logout = path == LOGOUT_PATH;
  // A sign-out is never reported while the session stays behind: the page
  // shows the sign-in screen whatever the server said, or whether it said
  // anything, unless the file could not be deleted, which it is told.
  Result<Unit> cleared = Unit{};
  if (is_logout) cleared = clear_saved_session();
  if (!cleared) co_return sign_out_failed_reply(cleared.failure().message);
  if (!response.head_arrived) co_return offline_reply();
  std::optional<json> reply = reply_value(response);
  if (!reply) co_return bad_response_reply();

  std::vector<std::string> rejected;
  if (carried) rejected.push_back(*carried);
  if (auto fresh = remove_session_member(*reply)) {
    store_session(settings, *fresh);
    // A reply that brings a session and also rejects the old one leaves no
    // file, as if stored and then deleted.
    rejected.push_back(std::move(*fresh));
  }
  if (carried && rejects_session(*reply)) clear_saved_session_holding(settings, rejected);
  if (is_logout) cleared = clear_saved_session();
  if (!cleared) co_return sign_out_failed_reply(cleared.failure().message);
  co_return std::move(*reply);
}

Task<Result<json>> api_get(const Settings& settings, std::string path) {
  if (!is_api_path(path, ApiMethod::get)) co_return fail(std::string(BAD_PATH));
  HttpRequest request;
  request.url = settings.api_base + path;
  request.time_limit = 20s;
  request.max_body = MAX_REPLY_BYTES;
  const auto fetched = co_await fetch(HTTP_CLIENT(settings), std::move(request));
  if (!fetched) co_return fetched.failure();
  std::optional<json> reply = reply_value(*fetched);
  if (!reply) co_return offline_reply();
  co_return std::move(*reply);
}

}  // namespace qv
