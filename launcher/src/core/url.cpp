/*
 * Splits an absolute URL into scheme, authority, path and raw query by plain string search. Query
 * values are decoded only when asked for: url_query_value walks the pieces between "&" and
 * form-decodes each name and value.
 */
#include "core/url.h"

#include "core/text.h"
#include "core/utf8.h"

namespace qv {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
  // The first "://" in the text ends the scheme; text that starts with "://" has no scheme and is
  // refused.
  const size_t colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view scheme = text.substr(0, colon);
  if (!((scheme[0] >= 'a' && scheme[0] <= 'z') || (scheme[0] >= 'A' && scheme[0] <= 'Z'))) return std::nullopt;
  for (char c : scheme)
    if (!is_scheme_char(c)) return std::nullopt;
  Url url;
  url.scheme = ascii_lower(scheme);
  std::string_view rest = text.substr(colon + 3);
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  if (const size_t q = rest.find('?'); q != std::string_view::npos) {
    url.query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  const size_t slash = rest.find('/');
  url.authority = std::string(rest.substr(0, slash));
  if (url.authority.empty()) return std::nullopt;
  url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  return url;
}

std::string form_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      bytes.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  return valid_utf8(bytes);
}

std::optional<std::string> url_query_value(const std::optional<Url>& url, std::string_view key) {
  if (!url || !url->query) return std::nullopt;
  const std::string_view query = *url->query;
  size_t end = 0;
  for (size_t start = 0; start <= query.size(); start = end + 1) {
    // Once no "&" is left, end becomes the query's size and the next start passes it, which ends
    // the loop. An empty query still gives one empty piece, and that piece is skipped.
    end = std::min(query.find('&', start), query.size());
    const std::string_view piece = query.substr(start, end - start);
    if (piece.empty()) continue;
    const size_t eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    // Names are compared after decoding, so "a%62c" matches the key "abc".
    if (form_decode(name) == key) return form_decode(value);
  }
  return std::nullopt;
}

}  // namespace qv
