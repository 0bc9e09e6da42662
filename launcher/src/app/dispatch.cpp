/*
 * Maps page command names to handlers through the constexpr table COMMANDS. dispatch_command finds
 * the row by linear scan and wraps the arguments in a Call and an ArgReader. An immediate row runs
 * its reader and replies at once. A task row spawns a detached coroutine that awaits the task
 * reader and replies when that finishes. Each read_<command> reads its arguments in a fixed order
 * and returns the reader's first failure before the command body runs. command_kind and
 * command_rows report from the same table.
 */
#include "app/dispatch.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "api/commands.h"
#include "app/args.h"
#include "app/commands.h"
#include "files/commands.h"
#include "games/commands.h"
#include "update/commands.h"

namespace qv {
namespace {

// The name and parsed arguments of one call. For task commands it is held in a shared_ptr so that
// it outlives dispatch_command while the coroutine runs.
struct Call {
  std::string_view name;
  JsonWithDuplicates args;
};

using Immediate = Answer (*)(const CommandContext&, ArgReader&, const Call&);
using TaskBody = Task<Answer> (*)(const CommandContext&, ArgReader&, const Call&);

struct Command {
  std::string_view name;
  Immediate immediate;  // exactly one of the two is set (checked below the table)
  TaskBody task;
  Reach reach;

  // Run is derived from which body is set, so a row's reported kind always matches the body that
  // dispatch_command calls.
  constexpr CommandKind kind() const { return {immediate != nullptr ? Run::at_once : Run::task, reach}; }
};

// Each entry reads its arguments in the command's fixed order, then runs the
// body only when all of them were read.
#define QV_READ_OR_FAIL(reader) \
  if (const auto& failed = (reader).failure()) return *failed

// A coroutine cannot use a plain return, so task readers need this co_return form of the same
// check.
#define QV_TASK_READ_OR_FAIL(reader) \
  if (const auto& failed = (reader).failure()) co_return *failed

Task<Answer> read_qv_api(const CommandContext& ctx, ArgReader& a, const Call&) {
  auto path = a.text("path");
  auto body = a.optional_value("body");
  QV_TASK_READ_OR_FAIL(a);
  co_return co_await qv_api(ctx, std::move(path), std::move(body));
}

Task<Answer> read_qv_get(const CommandContext& ctx, ArgReader& a, const Call&) {
  auto path = a.text("path");
  QV_TASK_READ_OR_FAIL(a);
  co_return co_await qv_get(ctx, std::move(path));
}

Task<Answer> read_game_close(const CommandContext& ctx, ArgReader& a, const Call&) {
  auto product = a.text("productName");
  auto exe = a.optional_text("exe");
  QV_TASK_READ_OR_FAIL(a);
  co_return co_await game_close(ctx, std::move(product), std::move(exe));
}

Task<Answer> read_game_remote(const CommandContext& ctx, ArgReader& a, const Call&) {
  auto updater = a.text("updater");
  QV_TASK_READ_OR_FAIL(a);
  co_return co_await game_remote(ctx, std::move(updater));
}

Task<Answer> read_game_install(const CommandContext& ctx, ArgReader& a, const Call&) {
  InstallRequest request;
  request.game_id = a.text("gameId");
  request.product_name = a.text("productName");
  request.exe = a.optional_text("exe");
  request.updater = a.text("updater");
  request.pubkey = a.text("pubkey");
  QV_TASK_READ_OR_FAIL(a);
  co_return co_await game_install(ctx, std::move(request));
}

Task<Answer> read_game_uninstall(const CommandContext& ctx, ArgReader& a, const Call&) {
  auto product = a.text("productName");
  auto exe = a.optional_text("exe");
  QV_TASK_READ_OR_FAIL(a);
  co_return co_await game_uninstall(ctx, std::move(product), std::move(exe));
}

// items is parsed by read_dl_items rather than by ArgReader, and is told whether "items" was noted
// with a duplicate key. Its error goes through refuse, so the first-failure rule still holds. If
// game already failed, required returns null and items is not read at all.
Task<Answer> read_download_files(const CommandContext& ctx, ArgReader& a, const Call& call) {
  auto game = a.text("game");
  std::vector<DlItem> items;
  if (const json* raw = a.required("items")) {
    auto read = read_dl_items(*raw, call.args.members_with_duplicate_keys.contains("items"));
    if (read) items = std::move(*read);
    else a.refuse("items", read.failure().message);
  }
  QV_TASK_READ_OR_FAIL(a);
  co_return co_await download_files(ctx, std::move(game), std::move(items));
}

// Commands without arguments never read the reader, so reading cannot fail for them.
Task<Answer> read_qv_discord_login(const CommandContext& ctx, ArgReader&, const Call&) {
  co_return co_await qv_discord_login(ctx);
}
Task<Answer> read_launcher_update_check(const CommandContext& ctx, ArgReader&, const Call&) {
  co_return co_await launcher_update_check(ctx);
}
Task<Answer> read_launcher_update_install(const CommandContext& ctx, ArgReader&, const Call&) {
  co_return co_await launcher_update_install(ctx);
}

Answer read_game_local(const CommandContext& ctx, ArgReader& a, const Call&) {
  auto product = a.text("productName");
  auto exe = a.optional_text("exe");
  QV_READ_OR_FAIL(a);
  return game_local(ctx, std::move(product), std::move(exe));
}

Answer read_game_launch(const CommandContext& ctx, ArgReader& a, const Call&) {
  auto product = a.text("productName");
  auto exe = a.optional_text("exe");
  QV_READ_OR_FAIL(a);
  return game_launch(ctx, std::move(product), std::move(exe));
}

Answer read_reveal_path(const CommandContext& ctx, ArgReader& a, const Call&) {
  auto path = a.text("path");
  QV_READ_OR_FAIL(a);
  return reveal_path(ctx, std::move(path));
}

Answer read_games_hide_shortcuts(const CommandContext& ctx, ArgReader& a, const Call&) {
  auto names = a.text_list("productNames");
  QV_READ_OR_FAIL(a);
  return games_hide_shortcuts(ctx, std::move(names));
}

Answer read_qv_discord_cancel(const CommandContext& ctx, ArgReader&, const Call&) { return qv_discord_cancel(ctx); }
Answer read_app_version(const CommandContext& ctx, ArgReader&, const Call&) { return app_version(ctx); }
Answer read_qv_has_session(const CommandContext& ctx, ArgReader&, const Call&) { return qv_has_session(ctx); }
Answer read_deep_link_take(const CommandContext& ctx, ArgReader&, const Call&) { return deep_link_take(ctx); }

// A row names its command once: the reader is always read_<command>, in the
// place of its kind, so a row cannot pair a name with another's reader.
#define QV_IMMEDIATE(command, reach) Command{#command, read_##command, nullptr, Reach::reach}
#define QV_TASK(command, reach) Command{#command, nullptr, read_##command, Reach::reach}

constexpr auto COMMANDS = std::to_array<Command>({
    QV_TASK(qv_api, server),
    QV_TASK(qv_get, server),
    QV_IMMEDIATE(qv_has_session, this_machine),
    QV_TASK(qv_discord_login, server),
    QV_IMMEDIATE(qv_discord_cancel, this_machine),
    QV_IMMEDIATE(game_local, this_machine),
    QV_IMMEDIATE(game_launch, installed_games),
    QV_TASK(game_close, installed_games),
    QV_TASK(game_remote, server),
    QV_TASK(game_install, server),
    QV_TASK(game_uninstall, installed_games),
    QV_IMMEDIATE(games_hide_shortcuts, this_machine),
    QV_TASK(download_files, server),
    QV_IMMEDIATE(reveal_path, desktop),
    QV_IMMEDIATE(app_version, this_machine),
    QV_IMMEDIATE(deep_link_take, this_machine),
    QV_TASK(launcher_update_check, server),
    QV_TASK(launcher_update_install, server),
});

#undef QV_IMMEDIATE
#undef QV_TASK

// A row with both bodies would run one of them silently; a row with neither
// would crash on its first call.
static_assert(std::ranges::all_of(COMMANDS, [](const Command& c) { return (c.immediate == nullptr) != (c.task == nullptr); }),
              "each row of COMMANDS sets exactly one of its two bodies");

// The first row whose name matches byte for byte is returned.
const Command* find_command(std::string_view name) {
  for (const Command& command : COMMANDS)
    if (command.name == name) return &command;
  return nullptr;
}

// call is held by shared_ptr and reply by value, so both stay in the coroutine frame after
// dispatch_command has returned. The reader refers into call->args, which that frame keeps alive.
Task<void> run_task(const CommandContext& ctx, TaskBody body, std::shared_ptr<Call> call, Reply reply) {
  ArgReader reader(call->name, call->args.value);
  Answer answer = co_await body(ctx, reader, *call);
  reply(std::move(answer));
}

}  // namespace

Failure command_not_found(std::string_view name) {
  return fail("command " + std::string(name) + " not found");
}

// request is taken by value so the member can be moved out rather than copied. Only the duplicate
// places noted under member are carried over, as keys with empty sets. For example, a request
// noted {"args": {"items"}} gives out.members_with_duplicate_keys {"items": {}}, which
// read_download_files tests with contains.
JsonWithDuplicates arguments_of(JsonWithDuplicates request, std::string_view member) {
  JsonWithDuplicates out{json::object(), {}};
  if (!request.value.is_object()) return out;
  const auto it = request.value.find(member);
  if (it == request.value.end()) return out;
  out.value = std::move(*it);
  const auto noted = request.members_with_duplicate_keys.find(std::string(member));
  if (noted == request.members_with_duplicate_keys.end()) return out;
  for (const std::string& place : noted->second) out.members_with_duplicate_keys.emplace(place, std::set<std::string>());
  return out;
}

std::optional<CommandKind> command_kind(std::string_view name) {
  const Command* command = find_command(name);
  if (command == nullptr) return std::nullopt;
  return command->kind();
}

std::vector<CommandRow> command_rows() {
  std::vector<CommandRow> rows;
  for (const Command& command : COMMANDS) rows.push_back({command.name, command.kind()});
  return rows;
}

// An immediate call keeps its Call on the stack, because reply has already run when this returns.
// A task call moves its Call to the heap for the coroutine.
bool dispatch_command(const CommandContext& ctx, std::string_view name, JsonWithDuplicates args, Reply reply) {
  const Command* command = find_command(name);
  if (command == nullptr) return false;
  if (command->immediate != nullptr) {
    Call call{command->name, std::move(args)};
    ArgReader reader(command->name, call.args.value);
    reply(command->immediate(ctx, reader, call));
  } else {
    auto call = std::make_shared<Call>(Call{command->name, std::move(args)});
    spawn_detached(run_task(ctx, command->task, std::move(call), std::move(reply)));
  }
  return true;
}

}  // namespace qv
