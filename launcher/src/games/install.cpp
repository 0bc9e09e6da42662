#include "games/install.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/minisign.h"
#include "core/path_text.h"
#include "games/commands.h"
#include "games/install_progress.h"
#include "games/installer_file.h"
#include "games/installs_in_progress.h"
#include "games/local_state.h"
#include "games/release.h"
#include "games/shortcuts.h"
#include "net/hashed_download.h"
#include "net/http_client.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/private_files.h"
#include "platform/process.h"

namespace qv {
namespace {

struct Download {
  HashedDownload bytes;  // hashed as they arrive: verification at the end checks only the signature
  std::uint64_t total = 0;
  std::optional<long> refused_status;  // a head outside 200-299
  bool unholdable = false;             // the memory could not hold the body
  std::optional<DownloadThrottle> throttle;
};

constexpr std::string_view DOWNLOAD_BROKE_OFF = "การดาวน์โหลดขาดหาย — ลองใหม่อีกครั้ง";
constexpr std::string_view NO_TEMPORARY_FOLDER = "หาโฟลเดอร์ชั่วคราว (TEMP) ไม่เจอ";

// Streams the installer into memory with its progress events. `on_accepted`
// runs once a 2xx head has arrived, before the body.
Task<Result<HashedBytes>> download_installer(const CommandContext& ctx, const std::string& game_id,
                                             std::string url, std::function<void()> on_accepted) {
  auto state = std::make_shared<Download>();
  Host& host = ctx.host;
  HttpRequest request;
  request.url = std::move(url);
  request.max_redirects = FILE_REDIRECT_LIMIT;
  request.sink.on_head = [state, on_accepted = std::move(on_accepted)](const HttpHead& head) {
    if (!head.is_success()) {
      state->refused_status = head.status;
      return false;  // the body of a refusal is of no use
    }
    state->total = head.content_length.value_or(0);
    // The announced length is set aside once, exactly, so the bytes never
    // move; a length the memory cannot give fails now, not a gigabyte later.
    if (state->total != 0 && !state->bytes.reserve(state->total)) {
      state->unholdable = true;
      return false;
    }
    state->throttle.emplace();
    on_accepted();
    return true;
  };
  request.sink.on_piece = [state, &host, game_id](std::string_view piece) {
    if (!state->bytes.append(piece)) {
      state->unholdable = true;
      return false;
    }
    if (state->throttle->is_due(state->bytes.size()))
      emit_progress(host, game_id, InstallPhase::download, state->bytes.size(), state->total);
    return true;
  };
  const auto fetched = co_await fetch(HTTP_CLIENT(ctx.settings), std::move(request));
  if (!fetched) co_return fetched.failure();
  const HttpResponse& response = *fetched;
  if (state->refused_status) co_return fail("ดาวน์โหลดไม่สำเร็จ (HTTP " + std::to_string(*state->refused_status) + ")");
  // A body too large to hold is a download that could not be finished.
  if (state->unholdable) co_return fail(std::string(DOWNLOAD_BROKE_OFF));
  if (!response.head_arrived) co_return fail("ดาวน์โหลดไม่สำเร็จ — ตรวจสอบอินเทอร์เน็ต");
  if (!response.complete()) co_return fail(std::string(DOWNLOAD_BROKE_OFF));
  emit_progress(host, game_id, InstallPhase::download, state->bytes.size(), state->total);
  co_return state->bytes.finish();
}

}  // namespace

Result<Unit> check_installer_signature(std::string_view pubkey, std::string_view signature,
                                       std::string_view installer, const minisign::Digest& digest) {
  auto key = minisign::decode_public_key(pubkey);
  if (!key) return fail("public key ของเกมไม่ถูกต้อง (qv-games.json)");
  auto sig = minisign::decode_signature(signature);
  if (!sig) return fail("ลายเซ็นของไฟล์ติดตั้งไม่ถูกต้อง");
  if (!minisign::verify(*key, *sig, installer, digest))
    return fail("ไฟล์ติดตั้งไม่ผ่านการตรวจลายเซ็น — ไฟล์เสียหายหรือไม่ใช่ของแท้ ยกเลิกการติดตั้ง");
  return Unit{};
}

Result<int> run_installer_silently(const std::string& path) {
  return platform::run_and_wait(path, {"/S", "/NS"});
}

// GCC takes asio's frame allocator for a mismatched pair in a coroutine
// this long (a false alarm: asio allocates and frees the frame itself;
// runtime/gcc12.md).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
Task<Answer> game_install(const CommandContext& ctx, InstallRequest request) {
  std::optional<InstallGuard> guard = admit_install(request.game_id);
  if (!guard) co_return fail("กำลังติดตั้งเกมนี้อยู่แล้ว");
  const std::string& game = request.game_id;

  if (local_game_info(request.product_name, request.exe).running) co_return fail("ปิดเกมก่อนแล้วค่อยอัปเดต");
  // Without a temporary folder there is nowhere the installer may go: any
  // stand-in (a folder of the working drive) would put it where the player
  // never looks and the launcher does not own.
  const auto parent = platform::known_folder(platform::KnownFolder::temp);
  if (!parent) co_return fail(std::string(NO_TEMPORARY_FOLDER));

  auto release = co_await fetch_game_release(ctx.settings, request.updater);
  if (!release) co_return release.failure();
  // Refused before anything is sent, with a text that says why (the
  // client's own refusal reads as a network failure).
  if (!is_https_address(release->url)) co_return fail("URL ไฟล์ติดตั้งต้องเป็น https");

  emit_progress(ctx.host, game, InstallPhase::download, 0, 0);
  // One fixed folder, as players and support find it, unlike the launcher
  // update's fresh folder (update/updater.cpp): what guards it is
  // write_private_file, which refuses a folder that is a link, another
  // user's or open to others.
  const std::filesystem::path folder = *parent / "QV-GAME";
  // Named, not a temporary in the co_await: GCC 12 destroys such a
  // converted argument twice (runtime/gcc12.md).
  std::function<void()> make_folder = [parent = *parent] { platform::make_private_folder(parent, "QV-GAME"); };
  auto installer = co_await download_installer(ctx, game, release->url, std::move(make_folder));
  if (!installer) co_return installer.failure();
  emit_progress(ctx.host, game, InstallPhase::verify, 0, 0);

  if (auto checked = check_installer_signature(request.pubkey, release->signature, installer->bytes.view(),
                                               installer->digest);
      !checked)
    co_return checked.failure();

  const std::string name = guard->reserve_file_name(game_installer_file_name(game, release->version));
  const std::string path = utf8_from_path(folder / path_from_utf8(name));
  if (auto written = platform::write_private_file(folder, name, installer->bytes.view()); !written)
    co_return fail("บันทึกไฟล์ติดตั้งไม่ได้: " + written.failure().message);
  installer->bytes.release();  // the installer may be large; it is on disk now
  emit_progress(ctx.host, game, InstallPhase::install, 0, 0);

  auto run = [path] { return run_installer_silently(path); };  // named: see make_folder
  const Result<int> ran = unpooled(co_await run_blocking(run), "เปิดตัวติดตั้งไม่ได้: ");
  // Whether it ran or could not be started: a file that stayed would only
  // hold the disk (a retry downloads afresh).
  (void)platform::remove_file(path);
  if (!ran) co_return ran.failure();
  if (*ran != 0) co_return fail("ติดตั้งไม่สำเร็จ (รหัส " + std::to_string(static_cast<std::int32_t>(*ran)) + ")");

  remove_game_shortcuts(request.product_name);
  const LocalGame local = local_game_info(request.product_name, request.exe);
  if (!local.installed) co_return fail("ติดตั้งเสร็จแต่หาเกมในเครื่องไม่เจอ — ตรวจ productName ใน qv-games.json");
  emit_progress(ctx.host, game, InstallPhase::done, 0, 0);
  co_return to_json(local);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace qv
