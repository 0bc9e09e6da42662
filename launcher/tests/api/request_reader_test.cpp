#include "api/request_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// A stream that hands out at most one piece per read, then `after`; it
// counts the reads, so a request line in pieces is seen to take one read per
// piece (real sockets may join pieces that were sent apart).
struct PiecesStream {
  using executor_type = asio::any_io_executor;
  executor_type executor;
  std::vector<std::string> pieces;
  std::error_code after = asio::error::eof;
  std::size_t next = 0;
  int reads = 0;

  executor_type get_executor() { return executor; }

  template <class Buffer, class Token>
  auto async_read_some(const Buffer& buffer, Token&& token) {
    return asio::async_initiate<Token, void(std::error_code, std::size_t)>(
        [this, buffer](auto handler) {
          ++reads;
          std::error_code error = after;
          std::size_t n = 0;
          if (next < pieces.size()) {
            error = {};
            n = asio::buffer_copy(buffer, asio::buffer(pieces[next]));
            pieces[next].erase(0, n);
            if (pieces[next].empty()) ++next;
          }
          auto target = asio::get_associated_executor(handler, executor);
          asio::post(target, [h = std::move(handler), error, n]() mutable { std::move(h)(error, n); });
        },
        token);
  }
};

Task<void> read_into(PiecesStream& stream, asio::steady_timer& deadline, std::optional<std::string>& out) {
  out = co_await read_request(stream, deadline);
}

TEST(RequestReader, ReadsPiecesUntilTheLineIsWhole) {
  const std::string a(5000, 'a'), b(5000, 'b');
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    std::error_code after;
    std::optional<std::string> request;
    int reads;
  } cases[] = {
      {"line in two pieces", {"GET /qv-call", "back?ticket=a HTTP/1.1\r\n\r\n"}, asio::error::eof,
       "GET /qv-callback?ticket=a HTTP/1.1\r\n\r\n", 2},
      {"line in three pieces", {"G", "ET /qv-callback?ticket=", "t HTTP/1.1\n"}, asio::error::eof,
       "GET /qv-callback?ticket=t HTTP/1.1\n", 3},
      {"stops once the line is whole", {"GET /qv-callback?t", "icket=a HTTP/1.1\r\nHost: x\r\n", "\r\n"},
       asio::error::eof, "GET /qv-callback?ticket=a HTTP/1.1\r\nHost: x\r\n", 2},
      {"peer closes before the line ends", {"GET /qv-callback?ticket=a"}, asio::error::eof,
       "GET /qv-callback?ticket=a", 2},
      {"peer closes at once", {}, asio::error::eof, "", 1},
      {"connection lost midway", {"GET /qv-call"}, asio::error::connection_reset, std::nullopt, 2},
      {"no line end within the limit", {a, b}, asio::error::eof, a + b.substr(0, MAX_REQUEST_BYTES - a.size()), 2},
  };
  // One context for every case, as the launcher has one for its life: in the
  // mingw-w64 build under Wine, a second context made after the first was
  // destroyed ended in a read of address 1 in its timer queues.
  asio::io_context io;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    io.restart();
    PiecesStream stream{io.get_executor(), c.pieces, c.after};
    asio::steady_timer deadline(io);
    deadline.expires_after(std::chrono::hours(1));
    std::optional<std::string> request = "(not finished)";
    asio::co_spawn(io, read_into(stream, deadline, request), asio::detached);
    io.run();
    EXPECT_EQ(request, c.request);
    EXPECT_EQ(stream.reads, c.reads);
  }
}

}  // namespace
}  // namespace qv
