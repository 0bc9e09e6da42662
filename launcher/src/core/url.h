// core/url.h — the parts of a URL the back end reads, and form-data
// decoding of query values. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct Url {
  std::string scheme;                // lower-cased, "http"
  std::string authority;             // "127.0.0.1:8080"
  std::string path;                  // "/qv-callback"
  std::optional<std::string> query;  // the text after "?" up to "#"; nothing without "?"
};

// An absolute URL "<scheme>://<authority><path>[?query][#fragment]".
// Nothing when the scheme is not letters, digits, "+", "-", "." after a
// letter, when "://" is missing or the authority is empty. Other bytes are
// kept as they are: the query is decoded by its reader.
std::optional<Url> parse_url(std::string_view text);

// Form-data decoding: "+" becomes a space, then %XX its byte; the bytes are
// then read as UTF-8 with U+FFFD for invalid sequences. A "%" not followed
// by two hex digits stays as it is.
std::string form_decode(std::string_view text);

// The decoded value of the first query piece whose decoded name is `key`
// (pieces split at "&", empty ones skipped, name and value split at the first
// "="; a bare name has the empty value). Nothing without a URL, a query or
// a matching piece.
std::optional<std::string> url_query_value(const std::optional<Url>& url, std::string_view key);

}  // namespace qv
