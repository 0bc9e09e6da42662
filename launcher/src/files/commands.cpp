#include "files/commands.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/path_text.h"
#include "core/utf8.h"
#include "files/names.h"
#include "files/picture_paths.h"
#include "net/http_client.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "runtime/runtime.h"

namespace qv {
namespace {

constexpr auto PICTURE_TIME_LIMIT = std::chrono::seconds(120);
// No real picture comes near it; a body past it (one that never ends) is
// one that could not be held, not the end of the launcher.
constexpr std::size_t PICTURE_MAX_BYTES = 256 * 1024 * 1024;

std::optional<std::filesystem::path> picture_root() {
  const auto downloads = platform::known_folder(platform::KnownFolder::downloads);
  if (!downloads) return std::nullopt;
  return *downloads / "QV-GAME";
}

bool is_picture_address(std::string_view url, const Settings& settings) {
  return url.starts_with(settings.picture_url_prefix()) && url.find("..") == std::string_view::npos;
}

// The whole body of a picture, or the text the page shows. Blocks.
Result<std::string> fetch_picture(const Settings& settings, std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  request.time_limit = PICTURE_TIME_LIMIT;
  request.max_body = PICTURE_MAX_BYTES;
  // A refused status ends the transfer at the head: its body is never wanted.
  request.sink.on_head = [](const HttpHead& head) { return head.is_success(); };
  HttpResponse response = HTTP_CLIENT(settings).perform(request);
  if (!response.head_arrived) return fail("ดาวน์โหลดไม่สำเร็จ — ตรวจสอบอินเทอร์เน็ต");
  if (!response.head.is_success())
    return fail("ดาวน์โหลดไม่สำเร็จ (HTTP " + std::to_string(response.head.status) + ")");
  // Cut short, past its time, or too large to hold: all a download that broke off.
  if (!response.complete()) return fail("การดาวน์โหลดขาดหาย — ลองใหม่อีกครั้ง");
  return std::move(response.body);
}

// Writes the picture under the first free name "<stem>.<ext>", "<stem> (2).<ext>", …
// A name counts as taken when anything is there (links followed, a path
// that cannot be examined is free) or when creating it finds something: the
// file is created only where nothing exists, so two downloads into one
// folder never replace each other's pictures.
Result<std::filesystem::path> save_picture(const std::filesystem::path& folder, const std::string& stem,
                                           const std::string& ext, std::string_view bytes) {
  for (unsigned k = 1;; ++k) {
    const std::filesystem::path candidate = folder / path_from_utf8(numbered_file_name(stem, ext, k));
    std::error_code unreadable;
    if (std::filesystem::exists(candidate, unreadable)) continue;
    const auto outcome = platform::create_new_file(candidate, bytes);
    if (std::holds_alternative<platform::NameTaken>(outcome)) continue;
    if (const auto* failed = std::get_if<platform::WriteFailed>(&outcome))
      return fail("บันทึกไฟล์ไม่ได้: " + failed->error);
    return candidate;
  }
}

// Fetches and saves the pictures one after another. Blocks.
Answer save_pictures(const CommandContext& ctx, const std::filesystem::path& folder, const std::vector<DlItem>& items) {
  ordered_json saved = ordered_json::array();
  const size_t total = items.size();
  for (size_t i = 0; i < total; ++i) {
    const DlItem& item = items[i];
    // Each address is tested only when its turn comes: earlier pictures stay.
    if (!is_picture_address(item.url, ctx.settings)) return fail("ลิงก์รูปไม่ถูกต้อง");
    auto body = fetch_picture(ctx.settings, item.url);
    if (!body) return body.failure();
    const std::string ext = picture_extension(item.url);
    auto path = save_picture(folder, picture_stem(item.name, ext), ext, *body);
    if (!path) return path.failure();
    saved.push_back(valid_utf8(utf8_from_path(*path)));
    ctx.host.emit("qv://dl", ordered_json{{"done", i + 1}, {"total", total}});
  }
  return saved;
}

}  // namespace

Task<Answer> download_files(const CommandContext& ctx, std::string game, std::vector<DlItem> items) {
  const auto root = picture_root();
  if (!root) co_return fail("หาโฟลเดอร์ Downloads ไม่เจอ");
  const std::filesystem::path folder = *root / path_from_utf8(sanitize_file_name(game));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) co_return fail("สร้างโฟลเดอร์ไม่ได้: " + error.message());

  // One pool job for the whole list: each transfer waits anyway, and a hop
  // to the runtime and back for each of hundreds of pictures was, on a busy
  // machine, most of what the pictures cost beside curl.
  // Named before the co_await: GCC 12 destroys a temporary argument there
  // twice (runtime/gcc12.md).
  auto work = [&ctx, folder, items = std::move(items)] { return save_pictures(ctx, folder, items); };
  Result<Answer> saved = co_await run_blocking(std::move(work));
  if (!saved) co_return saved.failure();
  co_return std::move(*saved);
}

Answer reveal_path(const CommandContext&, std::string path) {
  const auto root = picture_root();
  if (!root) return fail("unknown path");
  const auto inside = path_inside(path, utf8_from_path(*root));
  if (!inside) return fail("bad path");
  const std::filesystem::path target = path_from_utf8(*inside);
  std::error_code ignored;
  // The test follows links: a link to a picture shows the picture.
  const auto opened = std::filesystem::is_regular_file(target, ignored) ? platform::show_file_in_file_manager(target)
                                                                         : platform::open_folder(target);
  if (!opened) return opened.failure();
  return ordered_json(nullptr);
}

}  // namespace qv
