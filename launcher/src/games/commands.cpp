#include "games/commands.h"

#include <chrono>
#include <vector>

#include "games/local_state.h"
#include "games/process_table.h"
#include "games/release.h"
#include "games/shortcuts.h"
#include "games/uninstall_entry.h"
#include "platform/files.h"
#include "platform/process.h"

namespace qv {
namespace {

constexpr std::uint32_t PLAIN_PASS_ATTEMPTS = 24;   // about 6 s
constexpr std::uint32_t FORCED_PASS_ATTEMPTS = 20;  // about 5 s

// Errors are ignored: the next lookup tells.
void end_all(const std::string& exe, platform::EndMode mode) {
  for (const auto pid : find_game_pids(exe, 0)) platform::end_process(pid, mode);
}

constexpr int ENTRY_READS = 40;  // about 10 s for the entry to go

// The uninstaller's exit code; blocks until it ends. Quotes and arguments of
// the stored command were removed when the entry was read, so only "/S"
// reaches it.
Result<int> run_uninstaller_silently(const std::string& path) { return platform::run_and_wait(path, {"/S"}); }

Task<Unit> wait_for_entry_to_go(const std::string& product_name) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (int i = 0; i < ENTRY_READS; ++i) {
    if (!read_uninstall_entry(product_name)) break;
    timer.expires_after(std::chrono::milliseconds(250));
    co_await timer.async_wait(asio::use_awaitable);
  }
  co_return Unit{};
}

}  // namespace

// The game's state: read it, start the game, end it.

Answer game_local(const CommandContext&, std::string product_name, std::optional<std::string> exe) {
  return to_json(local_game_info(product_name, exe));
}

Answer game_launch(const CommandContext&, std::string product_name, std::optional<std::string> exe) {
  const LocalGame game = local_game_info(product_name, exe);
  if (!game.exe) return fail("ยังไม่ได้ติดตั้งเกมนี้");
  if (game.running) return fail("เกมนี้เปิดอยู่แล้ว");
  auto started = platform::start_detached(*game.exe, {}, platform::folder_of(*game.exe));
  if (!started) return fail("เปิดเกมไม่ได้: " + started.failure().message);
  return ordered_json(nullptr);
}

Task<Answer> game_close(const CommandContext&, std::string product_name, std::optional<std::string> exe) {
  const LocalGame game = local_game_info(product_name, exe);
  if (!game.exe || !game.running) co_return ordered_json(false);
  end_all(*game.exe, platform::EndMode::plain);
  if (co_await wait_for_game_exit(*game.exe, PLAIN_PASS_ATTEMPTS)) co_return ordered_json(true);
  end_all(*game.exe, platform::EndMode::forced_with_descendants);
  if (co_await wait_for_game_exit(*game.exe, FORCED_PASS_ATTEMPTS)) co_return ordered_json(true);
  co_return fail("ปิด " + product_name + " ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่");
}

// Its release and its end: the manifest, the uninstaller, the shortcuts.

Task<Answer> game_remote(const CommandContext& ctx, std::string updater) {
  auto release = co_await fetch_game_release(ctx.settings, std::move(updater));
  if (!release) co_return release.failure();
  co_return to_json(*release);
}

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
