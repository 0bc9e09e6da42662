/*
 * Reads deep links from program arguments and keeps the one pending link behind a mutex.
 * parse_link passes each argument to link_of, which checks UTF-8, trims white space and quotes,
 * then checks the scheme and the "open" path before reading the game id through query_value.
 * keep_deep_link and take_deep_link share the single process-wide PendingDeepLink slot.
 */
#include "app/deep_link.h"

#include <mutex>

#include "core/text.h"

namespace qv {
namespace {

constexpr std::string_view LINK_PREFIX = "qvgame://";

bool is_game_id(std::string_view id) {
  // The size is counted in bytes; only ASCII letters, digits and '-' get past the loop, so bytes
  // and characters agree.
  if (id.size() < 2 || id.size() > 50) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

std::optional<DeepLinkPayload> link_of(std::string_view arg) {
  // Not UTF-8: it cannot be a link, and skipping it keeps later arguments in play.
  if (!is_valid_utf8(arg)) return std::nullopt;
  arg = trim_unicode_space(arg);
  // A link pasted into a shortcut often arrives quoted, sometimes twice.
  while (!arg.empty() && arg.front() == '"') arg.remove_prefix(1);
  while (!arg.empty() && arg.back() == '"') arg.remove_suffix(1);
  if (!arg.starts_with(LINK_PREFIX)) return std::nullopt;
  arg.remove_prefix(LINK_PREFIX.size());

  // Without '?', question is npos and substr(0, npos) keeps the rest as the path with an empty
  // query. For example "open/?game=ab" gives path "open/", trimmed to "open", and query "game=ab".
  const size_t question = arg.find('?');
  std::string_view path = arg.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? std::string_view() : arg.substr(question + 1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path != "open") return std::nullopt;

  auto game = query_value(query, "game");
  if (!game || !is_game_id(*game)) return std::nullopt;
  return DeepLinkPayload{std::move(*game)};
}

struct PendingDeepLink {
  std::mutex mutex;
  std::optional<DeepLinkPayload> link;
};

PendingDeepLink& PENDING_DEEP_LINK() {
  static auto* value = new PendingDeepLink();  // never destroyed: workers may outlive main
  return *value;
}

}  // namespace

ordered_json to_json(const DeepLinkPayload& link) {
  return ordered_json{{"action", "open"}, {"game", link.game}};
}

std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  size_t start = 0;
  while (true) {
    // find returns npos once no '&' is left, and min clamps that to the query's length, so the
    // last piece runs to the end. An empty query is a single empty piece without '=', so it
    // matches nothing.
    const size_t end = std::min(query.find('&', start), query.size());
    const std::string_view piece = query.substr(start, end - start);
    const size_t eq = piece.find('=');
    if (eq != std::string_view::npos && piece.substr(0, eq) == key) return std::string(piece.substr(eq + 1));
    if (end == query.size()) return std::nullopt;
    start = end + 1;
  }
}

std::optional<DeepLinkPayload> parse_link(const std::vector<std::string>& args) {
  // Index 0, the program path, is skipped. The first argument that qualifies wins, and any later
  // links are ignored.
  for (size_t i = 1; i < args.size(); ++i)
    if (auto link = link_of(args[i])) return link;
  return std::nullopt;
}

void keep_deep_link(DeepLinkPayload link) {
  auto& pending = PENDING_DEEP_LINK();
  std::lock_guard lock(pending.mutex);
  pending.link = std::move(link);
}

std::optional<DeepLinkPayload> take_deep_link() {
  auto& pending = PENDING_DEEP_LINK();
  std::lock_guard lock(pending.mutex);
  // exchange hands back the held link and empties the slot under one lock, so each stored link is
  // taken at most once.
  return std::exchange(pending.link, std::nullopt);
}

}  // namespace qv
