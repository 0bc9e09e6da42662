#include "api/commands.h"

#include <cstdint>
#include <string>
#include <utility>

#include "api/api_client.h"
#include "api/api_rules.h"
#include "api/discord_cancel.h"
#include "api/discord_listener.h"
#include "api/discord_pages.h"
#include "api/pkce.h"
#include "api/saved_session.h"
#include "platform/desktop.h"

namespace qv {
namespace {

Answer answer_of(Result<json> result) {
  if (!result) return result.failure();
  return as_answer(*result);
}

bool says_success(const json& reply) {
  if (!reply.is_object()) return false;
  const auto it = reply.find("success");
  return it != reply.end() && it->is_boolean() && it->get<bool>();
}

std::string text_member(const json& reply, const char* key) {
  const auto it = reply.find(key);
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The bodies and replies are built outside the coroutine: GCC 12 cannot
// compile brace-initialised JSON from string literals inside one
// (runtime/gcc12.md).
json start_body(const Pkce& pkce, std::uint16_t port) { return json{{"challenge", pkce.challenge}, {"port", port}}; }

json finish_body(const std::string& ticket, const Pkce& pkce) {
  return json{{"ticket", ticket}, {"verifier", pkce.verifier}};
}

json bad_start_reply() { return error_reply("BAD_RESPONSE", "server ตอบกลับไม่ถูกต้อง"); }
json cancelled_reply() { return error_reply("CANCELLED", "ยกเลิกการเข้าสู่ระบบด้วย Discord"); }
json timeout_reply() { return error_reply("TIMEOUT", "หมดเวลารอการยืนยันจาก Discord — ลองใหม่อีกครั้ง"); }
json no_ticket_reply() { return error_reply("DISCORD_FAILED", "เข้าสู่ระบบด้วย Discord ไม่สำเร็จ — ลองใหม่อีกครั้ง"); }
json callback_error_reply(const std::string& code) { return error_reply(code, discord_error_message(code)); }

}  // namespace

Task<Answer> qv_api(const CommandContext& ctx, std::string path, std::optional<json> body) {
  co_return answer_of(co_await api_call(ctx.settings, std::move(path), std::move(body)));
}

Task<Answer> qv_get(const CommandContext& ctx, std::string path) {
  co_return answer_of(co_await api_get(ctx.settings, std::move(path)));
}

Answer qv_has_session(const CommandContext& ctx) {
  return ordered_json(load_saved_session(ctx.settings).has_value());
}

Task<Answer> qv_discord_login(const CommandContext& ctx) {
  auto opened = DiscordListener::open();
  if (!opened) co_return opened.failure();
  const std::shared_ptr<DiscordListener> listener = *opened;
  const Pkce pkce = new_pkce();

  auto start = co_await api_call(ctx.settings, std::string("/qv/discord/login/start"),
                                 start_body(pkce, listener->port()));
  if (!start) co_return start.failure();
  if (!says_success(*start)) co_return as_answer(*start);
  // Only the Discord site may be opened: the address comes from the network.
  const std::string url = text_member(*start, "url");
  const std::string& prefix = ctx.settings.discord_login_prefix;
  if (url.size() < prefix.size() || !url.starts_with(prefix))
    co_return as_answer(bad_start_reply());

  // Named, not a temporary in the co_await: see game_install.
  auto open_browser = [url] { return platform::open_url_in_browser(url); };
  const auto opened_browser = unpooled(co_await run_blocking(open_browser), "เปิดเบราว์เซอร์ไม่ได้: ");
  // Nothing waits yet: the listener closes as the command ends, and the slot
  // of the cancel handle is left as it was.
  if (!opened_browser) co_return opened_browser.failure();

  auto handle = listener->cancel_handle();
  const std::uint64_t own_handle = handle->id();
  put_discord_cancel(std::move(handle));

  const WaitOutcome outcome = co_await listener->wait(ListenerLimits{});
  // A cancelled or timed-out sign-in leaves its (dead) handle in the slot
  // until a cancel or a newer sign-in removes it.
  if (outcome.end == WaitEnd::cancelled)
    co_return as_answer(cancelled_reply());
  if (outcome.end == WaitEnd::timed_out)
    co_return as_answer(timeout_reply());

  clear_discord_cancel(own_handle);
  ctx.host.bring_window_forward();

  const DiscordCallback& callback = outcome.callback;
  // An error wins over a ticket that came with it.
  if (callback.error) co_return as_answer(callback_error_reply(*callback.error));
  if (!callback.ticket)
    co_return as_answer(no_ticket_reply());
  auto finish = co_await api_call(ctx.settings, std::string("/qv/discord/login/finish"),
                                  finish_body(*callback.ticket, pkce));
  if (!finish) co_return finish.failure();
  co_return as_answer(*finish);
}

Answer qv_discord_cancel(const CommandContext&) {
  fire_discord_cancel();
  return ordered_json(nullptr);
}

}  // namespace qv
