// The commands on an installed game's state: read it, start the game, end it.
#include <vector>

#include "games/commands.h"
#include "games/local_state.h"
#include "games/process_table.h"
#include "platform/files.h"
#include "platform/process.h"

namespace qv {
namespace {

// These are counts of 250 ms exit checks in wait_for_game_exit: 24 × 250 ms gives the plain pass
// its 6 s, and 20 × 250 ms gives the forced pass its 5 s.
constexpr std::uint32_t kPlainPassAttempts = 24;   // about 6 s
constexpr std::uint32_t kForcedPassAttempts = 20;  // about 5 s

// Errors are ignored: the next lookup tells.
void end_all(const std::string& exe, platform::EndMode mode) {
  // Maximum age 0 forces a fresh process list, so a process started since the last poll is ended
  // too.
  for (const auto pid : find_game_pids(exe, 0)) platform::end_process(pid, mode);
}

}  // namespace

Answer game_local(const CommandContext&, std::string product_name, std::optional<std::string> exe) {
  return to_json(local_game_info(product_name, exe));
}

Answer game_launch(const CommandContext&, std::string product_name, std::optional<std::string> exe) {
  const LocalGame game = local_game_info(product_name, exe);
  if (!game.exe) return fail("ยังไม่ได้ติดตั้งเกมนี้");
  if (game.running) return fail("เกมนี้เปิดอยู่แล้ว");
  // The executable's own folder becomes the working folder of the started game.
  auto started = platform::start_detached(*game.exe, {}, platform::folder_of(*game.exe));
  if (!started) return fail("เปิดเกมไม่ได้: " + started.failure().message);
  // Success carries no value, only a JSON null.
  return ordered_json(nullptr);
}

Task<Answer> game_close(const CommandContext&, std::string product_name, std::optional<std::string> exe) {
  const LocalGame game = local_game_info(product_name, exe);
  // False means there was nothing to close; true, below, means every process of the executable is
  // gone.
  if (!game.exe || !game.running) co_return ordered_json(false);
  end_all(*game.exe, platform::EndMode::plain);
  if (co_await wait_for_game_exit(*game.exe, kPlainPassAttempts)) co_return ordered_json(true);
  // The forced end, which also takes descendants, follows only if some process outlived the plain
  // end.
  end_all(*game.exe, platform::EndMode::forced_with_descendants);
  if (co_await wait_for_game_exit(*game.exe, kForcedPassAttempts)) co_return ordered_json(true);
  // The game is still running after both passes, about 11 s of checks in all.
  co_return fail("ปิด " + product_name + " ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่");
}

}  // namespace qv
