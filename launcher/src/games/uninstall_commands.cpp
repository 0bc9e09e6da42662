// The commands that end a game's presence: its uninstaller, its shortcuts.
#include <chrono>

#include "games/commands.h"
#include "games/local_state.h"
#include "games/shortcuts.h"
#include "games/uninstall_entry.h"
#include "platform/process.h"

namespace qv {
namespace {

constexpr int kEntryReads = 40;  // about 10 s for the entry to go

// The uninstaller's exit code; blocks until it ends. Quotes and arguments of
// the stored command were removed when the entry was read, so only "/S"
// reaches it.
Result<int> run_uninstaller_silently(const std::string& path) { return platform::run_and_wait(path, {"/S"}); }

Task<Unit> wait_for_entry_to_go(const std::string& product_name) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (int i = 0; i < kEntryReads; ++i) {
    if (!read_uninstall_entry(product_name)) break;
    timer.expires_after(std::chrono::milliseconds(250));
    co_await timer.async_wait(asio::use_awaitable);
  }
  co_return Unit{};
}

}  // namespace

Task<Answer> game_uninstall(const CommandContext&, std::string product_name, std::optional<std::string> exe) {
  const LocalGame game = local_game_info(product_name, exe);
  if (game.running) co_return fail("ปิดเกมก่อนแล้วค่อยถอนการติดตั้ง");
  if (!game.uninstaller) co_return fail("ไม่พบตัวถอนการติดตั้ง");
  auto job = [path = *game.uninstaller] { return run_uninstaller_silently(path); };
  const Result<int> ran = unpooled(co_await run_blocking(std::move(job)), "เปิดตัวถอนการติดตั้งไม่ได้: ");
  if (!ran) co_return ran.failure();
  if (*ran != 0) co_return fail("ถอนการติดตั้งไม่สำเร็จ");
  co_await wait_for_entry_to_go(product_name);
  co_return to_json(local_game_info(product_name, exe));
}

Answer games_hide_shortcuts(const CommandContext&, std::vector<std::string> product_names) {
  return ordered_json(remove_shortcuts_of_games(product_names));
}

}  // namespace qv
