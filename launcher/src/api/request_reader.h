// api/request_reader.h — reads the first line of one HTTP request from a
// stream that may deliver it in pieces (the Discord sign-in's listener reads
// the browser's callback with it). Runtime only: it awaits, never blocks.
#pragma once

#include <optional>
#include <string>

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>

#include "api/discord_pages.h"
#include "runtime/runtime.h"

namespace qv {

// Reads until the request line is whole (request_line_complete), at most
// MAX_REQUEST_BYTES, before `deadline` fires. A browser may send the line in
// more than one piece; taking only the first piece would lose the one-time
// ticket. Nothing on a read error or when the deadline passes; what arrived
// when the peer closed otherwise. `Stream` is an asio stream with
// async_read_some (a TCP socket; a test's stream of pieces).
template <class Stream>
Task<std::optional<std::string>> read_request(Stream& stream, asio::steady_timer& deadline) {
  using namespace asio::experimental::awaitable_operators;
  constexpr auto use_tuple = asio::experimental::as_tuple(asio::use_awaitable);
  std::string bytes;
  char buffer[MAX_REQUEST_BYTES];
  while (!request_line_complete(bytes)) {
    const size_t room = MAX_REQUEST_BYTES - bytes.size();
    auto result = co_await (stream.async_read_some(asio::buffer(buffer, room), use_tuple) ||
                            deadline.async_wait(use_tuple));
    if (result.index() == 1) co_return std::nullopt;
    const auto [error, n] = std::get<0>(result);
    bytes.append(buffer, n);
    if (error == asio::error::eof) break;
    if (error) co_return std::nullopt;
  }
  co_return bytes;
}

}  // namespace qv
