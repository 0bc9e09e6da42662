#include "net/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "support/standin.h"
#include "support/test_env.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// A coroutine's parameters live in its frame; a capturing lambda's would not.
Task<void> fetch_into(const HttpClient& client, HttpRequest request, std::promise<HttpResponse>* done) {
  // The response is dereferenced and handed to the promise that the test's thread is waiting on.
  auto response = co_await fetch(client, std::move(request));
  done->set_value(std::move(*response));
}

class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() : standin_(env_.root() / "standin") {
    Settings settings;
    settings.ca_file = standin_.ca_file();
    client_ = std::make_unique<HttpClient>(default_http_options(settings));
  }

  HttpRequest get(const std::string& path) {
    HttpRequest r;
    r.url = standin_.base() + path;
    // Caps each request at 20 s unless a case sets its own limit.
    r.time_limit = 20s;
    return r;
  }

  json last_request() {
    json all = standin_.requests();
    // Gives an empty json when nothing was recorded.
    return all.empty() ? json() : all.back();
  }

  // The connections that the last `count` requests came over.
  std::vector<std::string> last_connections(size_t count) {
    json all = standin_.requests();
    std::vector<std::string> seen;
    // Starts count entries from the end, or at 0 when fewer were recorded: with 5 recorded and a
    // count of 3 it reads entries 2, 3 and 4.
    for (size_t i = all.size() > count ? all.size() - count : 0; i < all.size(); ++i)
      seen.push_back(all[i]["connection"].get<std::string>());
    return seen;
  }

  test::TestEnv env_;
  test::Standin standin_;
  std::unique_ptr<HttpClient> client_;
};

TEST_F(HttpClientTest, GetCarriesTheClientsHeadersAndReadsTheWholeReply) {
  const HttpResponse r = client_->perform(get("/api/qv/games"));
  // The client's error text is printed when the transfer did not complete.
  ASSERT_EQ(r.outcome, HttpOutcome::complete) << r.error;
  EXPECT_TRUE(r.head_arrived);
  EXPECT_EQ(r.head.status, 200);
  EXPECT_EQ(r.head.header("content-type"), "application/json");
  ASSERT_TRUE(r.head.content_length);
  // A length equal to the body's size shows the whole reply was read.
  EXPECT_EQ(*r.head.content_length, r.body.size());
  EXPECT_TRUE(parse_json(r.body).has_value());
  const json seen = last_request();
  // The client sends its own user agent and no cookie.
  EXPECT_EQ(seen["headers"]["user-agent"], "QV-GAME/1.0.0");
  EXPECT_FALSE(seen["headers"].contains("cookie"));
}

TEST_F(HttpClientTest, PostSendsBodyAndHeadersWithoutExpect) {
  HttpRequest r = get("/api/qv/login");
  r.method = HttpMethod::post;
  r.headers = {"Content-Type: application/json"};
  // Big enough that libcurl would ask for "100 Continue" if not told otherwise.
  r.body = to_text(json{{"identifier", "demo"}, {"password", std::string(2048, 'x')}});
  const HttpResponse answer = client_->perform(r);
  ASSERT_EQ(answer.outcome, HttpOutcome::complete) << answer.error;
  const json seen = last_request();
  EXPECT_EQ(seen["method"], "POST");
  EXPECT_EQ(seen["body"], r.body);
  EXPECT_EQ(seen["headers"]["content-type"], "application/json");
  // The large body would otherwise risk an extra round trip before it is sent.
  EXPECT_FALSE(seen["headers"].contains("expect"));
}

// A 500 with an HTML body still counts as complete. The outcome describes the transfer, and the
// status is left to the caller.
TEST_F(HttpClientTest, AnyStatusWithABodyIsAWholeReply) {
  standin_.fault("/api/qv/games", {{"status", 500}, {"body", "<html>oops</html>"}, {"content_type", "text/html"}});
  const HttpResponse r = client_->perform(get("/api/qv/games"));
  EXPECT_EQ(r.outcome, HttpOutcome::complete);
  EXPECT_EQ(r.head.status, 500);
  EXPECT_EQ(r.body, "<html>oops</html>");
}

TEST_F(HttpClientTest, TellsNoAnswerFromAnAnswerCutShort) {
  struct Case {
    const char* name;
    json fault;  // null: none
    std::string url_path;
    std::optional<std::chrono::milliseconds> limit;
    HttpOutcome want;
  };
  // Nothing before the close or the limit gives no_head. Once a head has arrived, the same faults
  // give cut_short, and head_arrived follows from that.
  const Case cases[] = {
      {"closed before the head", {{"close_before_head", true}}, "/api/qv/games", 20s, HttpOutcome::no_head},
      {"silent until the limit", {{"stall_before_head", 30}}, "/api/qv/games", 300ms, HttpOutcome::no_head},
      {"body cut short", {{"cut_after", 5}}, "/api/qv/games", 20s, HttpOutcome::cut_short},
      {"stall after the head", {{"stall_after_head", 30}}, "/api/qv/games", 300ms, HttpOutcome::cut_short},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json what = c.fault;
    what["times"] = 1;
    standin_.fault(c.url_path, what);
    HttpRequest r = get(c.url_path);
    // 300 ms against a 30 s stall ends the case quickly.
    r.time_limit = c.limit;
    const HttpResponse answer = client_->perform(r);
    EXPECT_EQ(answer.outcome, c.want) << answer.error;
    EXPECT_EQ(answer.head_arrived, c.want != HttpOutcome::no_head);
  }
}

// Requests in a row, gets and posts alike, go out on one kept connection.
TEST_F(HttpClientTest, RequestsInARowShareOneConnection) {
  HttpRequest post = get("/api/qv/login");
  post.method = HttpMethod::post;
  post.body = "{}";
  for (const HttpRequest& r : {get("/api/qv/games"), post, get("/api/qv/games")}) {
    const HttpResponse answer = client_->perform(r);
    EXPECT_EQ(answer.outcome, HttpOutcome::complete) << answer.error;
  }
  // The three recorded connections must all be the same one.
  const auto seen = last_connections(3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], seen[0]);
}

// A body with no length of its own ends with its connection, and is whole
// only when the server ended TLS with close_notify; collected (pictures, API
// answers) or streamed (installers, update packages) alike, and on a
// connection kept from an earlier request as on a new one.
TEST_F(HttpClientTest, ABodyThatEndsWithItsConnectionIsWholeOnlyAfterCloseNotify) {
  // 100000 bytes, so cut_after 50000 stops halfway.
  const std::string body(100000, 'p');
  struct Case {
    const char* name;
    json fault;
    bool ends_with_connection;
    HttpOutcome want;
  };
  std::vector<Case> cases = {
      {"half, then the connection ends without close_notify", {{"no_length", true}, {"cut_after", 50000}}, true,
       HttpOutcome::cut_short},
      {"nothing, then the same", {{"no_length", true}, {"cut_after", 0}}, true, HttpOutcome::cut_short},
      {"all of its announced length, then the same", {{"cut_after", 100000}}, false, HttpOutcome::complete},
      {"chunked, the connection kept", {{"chunked", true}}, false, HttpOutcome::complete},
  };
  // Wine's Schannel never reports close_notify: there every such body looks cut.
  if (!test::running_under_wine())
    cases.push_back({"all of it, then close_notify", {{"no_length", true}}, true, HttpOutcome::complete});
  Settings settings;
  settings.ca_file = standin_.ca_file();
  // All four combinations of a new or kept connection and a collected or streamed body run every
  // case.
  for (const bool kept : {false, true}) {
    for (const bool streamed : {false, true}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ", collected") +
                     (kept ? ", kept connection" : ", new connection"));
        // A new client per case, so the new-connection runs cannot reuse an earlier connection.
        const HttpClient fresh(default_http_options(settings));
        const HttpClient& client = kept ? *client_ : fresh;
        // Leaves a connection open for the body's request to take.
        if (kept) {
          ASSERT_EQ(client.perform(get("/api/qv/games")).outcome, HttpOutcome::complete);
        }
        json what = c.fault;
        what["times"] = 1;
        what["body"] = body;
        standin_.fault("/files/no-length", what);
        HttpRequest r = get("/files/no-length");
        std::string pieces;
        if (streamed) {
          r.sink.on_piece = [&](std::string_view piece) {
            pieces += piece;
            return true;
          };
        }
        const HttpResponse answer = client.perform(r);
        if (kept) {
          // With a kept connection, the warm-up request and the body's request must share one
          // connection.
          const auto seen = last_connections(2);
          ASSERT_EQ(seen.size(), 2u);
          EXPECT_EQ(seen[1], seen[0]);
        }
        EXPECT_EQ(answer.outcome, c.want) << answer.error;
        // True only when the body has neither a length nor chunking.
        EXPECT_EQ(answer.head.body_ends_with_connection, c.ends_with_connection);
        if (c.want == HttpOutcome::complete) {
          // A streamed body goes to the sink, not to answer.body.
          EXPECT_EQ(streamed ? pieces : answer.body, body);
        }
      }
    }
  }
}

// The stall limit ends a transfer that has gone quiet, before or after its
// head, and nothing else: not one that still moves however long it takes,
// not one with a time limit of its own.
TEST_F(HttpClientTest, StallLimitEndsOnlyATransferThatStoppedMoving) {
  Settings settings;
  settings.ca_file = standin_.ca_file();
  // Ends a transfer after 1 s without progress.
  settings.stall_limit = 1s;
  const HttpClient client(default_http_options(settings));
  const std::string body(4000, 'b');
  struct Case {
    const char* name;
    json fault;
    std::optional<std::chrono::milliseconds> limit;
    HttpOutcome want;
  };
  const Case cases[] = {
      {"silent before the head", {{"stall_before_head", 30}}, std::nullopt, HttpOutcome::no_head},
      {"quiet after 1000 bytes", {{"stall_after", 1000}}, std::nullopt, HttpOutcome::cut_short},
      {"quiet after 1000 bytes, no length", {{"stall_after", 1000}, {"no_length", true}}, std::nullopt,
       HttpOutcome::cut_short},
      {"slow but moving, 8 pieces 0.4 s apart", {{"piece_size", 500}, {"piece_pause", 0.4}}, std::nullopt,
       HttpOutcome::complete},
      {"quiet for 2 s within a time limit of its own", {{"stall_after_head", 2}}, 20s, HttpOutcome::complete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json what = c.fault;
    what["times"] = 1;
    what["body"] = body;
    standin_.fault("/files/stall", what);
    HttpRequest r = get("/files/stall");
    // nullopt leaves only the stall limit to end a quiet transfer.
    r.time_limit = c.limit;
    const HttpResponse answer = client.perform(r);
    EXPECT_EQ(answer.outcome, c.want) << answer.error;
    if (c.want == HttpOutcome::complete) {
      EXPECT_EQ(answer.body, body);
    }
  }
}

TEST_F(HttpClientTest, RefusesWhatItMustNotReach) {
  struct Case {
    const char* name;
    std::string url;
  };
  const Case cases[] = {
      {"nothing listens", "https://127.0.0.1:1/api/qv/games"},
      {"plain http", "http://127.0.0.1:" + std::to_string(standin_.port()) + "/api/qv/games"},
      {"a file", "file:///etc/hostname"},
      // libcurl takes the address as a C text: it would fetch "/api/qv/games".
      {"a NUL inside", standin_.base() + "/api/qv/games" + std::string(1, '\0') + "/../x"},
      {"a line break inside", standin_.base() + "/api/qv/games\r\nX-Injected: 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest r;
    r.url = c.url;
    r.time_limit = 20s;
    EXPECT_EQ(client_->perform(r).outcome, HttpOutcome::no_head);
  }
  // Without the test CA the server's certificate is not trusted (Wine's
  // TLS, unlike Windows, accepts any certificate when no CA file is given).
  if (!test::running_under_wine()) {
    HttpClient untrusting(HttpOptions{});
    EXPECT_EQ(untrusting.perform(get("/api/qv/games")).outcome, HttpOutcome::no_head);
  }
  // None of the attempts above, including those with injected text, reached the server.
  EXPECT_EQ(standin_.requests().size(), 0u);
}

// Without max_redirects a 302 is itself a complete answer. With 3 allowed, the client follows
// Location to the games path and returns that reply's 200.
TEST_F(HttpClientTest, RedirectsAreAnswersUnlessTheRequestFollowsThem) {
  const json redirect = {{"status", 302}, {"body", ""}, {"headers", {{"Location", "/api/qv/games"}}}};
  standin_.fault("/files/moved", redirect);
  const HttpResponse plain = client_->perform(get("/files/moved"));
  EXPECT_EQ(plain.outcome, HttpOutcome::complete);
  EXPECT_EQ(plain.head.status, 302);

  HttpRequest follow = get("/files/moved");
  follow.max_redirects = 3;
  const HttpResponse followed = client_->perform(follow);
  EXPECT_EQ(followed.outcome, HttpOutcome::complete);
  EXPECT_EQ(followed.head.status, 200);
  EXPECT_TRUE(parse_json(followed.body).has_value());
}

TEST_F(HttpClientTest, CollectedBodyHasACap) {
  HttpRequest r = get("/api/qv/games");
  // The games reply is longer than 10 bytes, so the transfer stops with too_large once the head
  // has arrived.
  r.max_body = 10;
  const HttpResponse answer = client_->perform(r);
  EXPECT_EQ(answer.outcome, HttpOutcome::too_large);
  EXPECT_TRUE(answer.head_arrived);
}

TEST_F(HttpClientTest, StreamsTheBodyAfterTheHeadAndCanStop) {
  HttpRequest r = get("/api/qv/games");
  std::string streamed;
  long status_seen = 0;
  std::optional<std::uint64_t> length_seen;
  r.sink.on_head = [&](const HttpHead& head) {
    // on_head is called before any piece reaches on_piece.
    EXPECT_TRUE(streamed.empty());
    status_seen = head.status;
    length_seen = head.content_length;
    return true;
  };
  r.sink.on_piece = [&](std::string_view piece) {
    streamed += piece;
    return true;
  };
  const HttpResponse whole = client_->perform(r);
  ASSERT_EQ(whole.outcome, HttpOutcome::complete);
  EXPECT_EQ(status_seen, 200);
  // When a sink takes the pieces, nothing is collected in the response body.
  EXPECT_TRUE(whole.body.empty());
  ASSERT_TRUE(length_seen);
  EXPECT_EQ(*length_seen, streamed.size());

  // A sink that refuses the head (say a 404 for a download) stops at once.
  r.sink.on_head = [](const HttpHead&) { return false; };
  EXPECT_EQ(client_->perform(r).outcome, HttpOutcome::aborted);

  r.sink.on_head = nullptr;
  // A piece sink that returns false also ends the transfer as aborted.
  r.sink.on_piece = [](std::string_view) { return false; };
  EXPECT_EQ(client_->perform(r).outcome, HttpOutcome::aborted);

  // A cancel flag set while the body stalls ends the transfer.
  standin_.fault("/api/qv/games", {{"stall_after_head", 30}, {"times", 1}});
  std::atomic<bool> cancel{false};
  // Reset so that the refusing on_piece from the step above is gone.
  r.sink = {};
  r.sink.on_head = [&](const HttpHead&) {
    cancel = true;
    return true;
  };
  r.cancel = &cancel;
  // Without a time limit, the transfer stalled for 30 s is ended by the flag that on_head sets,
  // and the outcome is aborted.
  r.time_limit = std::nullopt;
  EXPECT_EQ(client_->perform(r).outcome, HttpOutcome::aborted);
}

TEST_F(HttpClientTest, SharedClientRunsOnTheBlockingPool) {
  Settings settings;
  settings.ca_file = standin_.ca_file();
  std::promise<HttpResponse> done;
  auto future = done.get_future();
  spawn_detached(fetch_into(HTTP_CLIENT(settings), get("/api/qv/games"), &done));
  // The test thread blocks here until the coroutine sets the promise, so a fetch that never
  // finished would hang rather than fail.
  const HttpResponse r = future.get();
  EXPECT_EQ(r.outcome, HttpOutcome::complete) << r.error;
}

}  // namespace
}  // namespace qv
