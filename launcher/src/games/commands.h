// games/commands.h — the page commands on installed games: local state,
// launch, close, release manifest, install, uninstall and shortcuts.
//
// Each reads the game's state afresh (its Uninstall entry, the process
// list); nothing about a game is kept between calls. A LocalGame answer is
// the record of games/local_state.h. Immediate commands run on the main
// thread; tasks are coroutines on the runtime, several at once. Defined in
// games/commands.cpp, but for game_install.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/host.h"
#include "runtime/runtime.h"

namespace qv {

struct InstallRequest {
  std::string game_id;
  std::string product_name;
  std::optional<std::string> exe;
  std::string updater;
  std::string pubkey;
};

// Main thread. The game's LocalGame; never fails.
Answer game_local(const CommandContext& ctx, std::string product_name, std::optional<std::string> exe);

// Main thread; never waits for the game. Starts its executable with no
// arguments in the executable's folder and answers null. Fails with
// "ยังไม่ได้ติดตั้งเกมนี้" (no executable found), "เกมนี้เปิดอยู่แล้ว" (nothing is
// started) or "เปิดเกมไม่ได้: <error>" with the system's text.
Answer game_launch(const CommandContext& ctx, std::string product_name, std::optional<std::string> exe);

// Task. false when the game is not installed or not running; else ends each
// of its processes plainly and waits up to about 6 s, then forced with their
// descendants and up to about 5 s more, answering true once none is left.
// The ending itself runs within the task (on Windows a waited taskkill per
// process). Fails with "ปิด <productName> ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่".
Task<Answer> game_close(const CommandContext& ctx, std::string product_name, std::optional<std::string> exe);

// Task. The manifest at `updater` read afresh: the GameRelease of
// games/release.h, or one of the failure texts listed there. No events.
Task<Answer> game_remote(const CommandContext& ctx, std::string updater);

// Task. Installs or updates the game from its signed release, with
// "qv://progress" events, and answers its new LocalGame. Its steps and their
// failure texts are in games/install.h; it is defined in games/install.cpp,
// beside them, the one body outside games/commands.cpp.
Task<Answer> game_install(const CommandContext& ctx, InstallRequest request);

// Task. Runs the game's uninstaller with "/S" on the blocking pool, then
// waits up to about 10 s for its Uninstall entry to go, and answers the new
// LocalGame (also when the entry stays). Fails with "ปิดเกมก่อนแล้วค่อยถอนการติดตั้ง"
// (nothing is run), "ไม่พบตัวถอนการติดตั้ง", "เปิดตัวถอนการติดตั้งไม่ได้: <error>",
// "ถอนการติดตั้งไม่สำเร็จ" (exit code not 0), or the pool's own text. No events.
Task<Answer> game_uninstall(const CommandContext& ctx, std::string product_name, std::optional<std::string> exe);

// Main thread; deletes files there, synchronously. Removes the "<name>.lnk"
// shortcuts of the first 64 names (games/shortcuts.h) and answers how many
// files were deleted; never fails.
Answer games_hide_shortcuts(const CommandContext& ctx, std::vector<std::string> product_names);

}  // namespace qv
