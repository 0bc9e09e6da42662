// app/deep_link.h — deep links in the program's URL scheme
// ("qvgame://open?game=<id>") and the pending link the page takes.
//
// The grammar is pure (any thread). PENDING_DEEP_LINK holds the newest link
// the page has not taken yet; it is stored and taken on the main thread only
// (the setup step, the second-instance callback, `deep_link_take` of
// app/commands.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace qv {

// {"action": "open", "game": <id>}, keys in that (sorted) order.
struct DeepLinkPayload {
  std::string game;  // 2 to 50 of a-z, 0-9 and "-"
  bool operator==(const DeepLinkPayload&) const = default;
};
ordered_json to_json(const DeepLinkPayload& link);

// The value of the first "&"-separated piece whose key (the text before the
// piece's first "=") is exactly `key`; a piece without "=" is skipped.
// Nothing is percent-decoded and "+" stays "+". Nothing when no piece matches.
std::optional<std::string> query_value(std::string_view query, std::string_view key);

// The first argument after the program path that is a link, once white space
// and then double quotes are trimmed from both ends: exactly "qvgame://", the
// path "open" (trailing "/" ignored), and a "game" query value of 2 to 50
// characters of a-z, 0-9 and "-". Arguments that are not UTF-8 are never
// links. Nothing when no argument qualifies.
std::optional<DeepLinkPayload> parse_link(const std::vector<std::string>& args);

// Stores the link in PENDING_DEEP_LINK, dropping any link still held.
void keep_deep_link(DeepLinkPayload link);
// Takes the held link out, leaving PENDING_DEEP_LINK empty.
std::optional<DeepLinkPayload> take_deep_link();

}  // namespace qv
