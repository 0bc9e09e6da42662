/*
 * Both commands build an updater from the settings and the process's own arguments, then check for
 * a release. The check command answers with that release's info. The install command goes on to
 * download, verify and install it. Every call builds a fresh updater, and run_blocking moves the
 * work off the runtime.
 */
#include "update/commands.h"

#include "platform/this_process.h"
#include "update/updater.h"
#include "update/verify.h"

namespace qv {
namespace {

// LauncherUpdateInfo: a generic object, so its keys come out sorted.
ordered_json update_info(const update::Release& release, const update::Updater& updater) {
  json info;
  info["version"] = release.version_text;
  info["current"] = updater.current_text;
  // Absent notes still appear, as a JSON null under "notes".
  info["notes"] = release.notes ? json(*release.notes) : json(nullptr);
  return as_answer(info);
}

Answer check_now(const Settings& settings) {
  const auto updater = update::make_updater(settings, platform::own_arguments());
  if (!updater) return updater.failure();
  const auto release = update::check(*updater);
  if (!release) return release.failure();
  // A check that succeeded but found nothing newer answers null.
  if (!*release) return ordered_json(nullptr);
  return update_info(**release, *updater);
}

Answer install_now(const Settings& settings, Host& host) {
  const auto updater = update::make_updater(settings, platform::own_arguments());
  if (!updater) return updater.failure();
  const auto release = update::check(*updater);
  if (!release) return release.failure();
  // Nothing newer: the answer is null before any download starts.
  if (!*release) return ordered_json(nullptr);

  const std::string download_failed = "ดาวน์โหลดอัปเดตไม่สำเร็จ: ";
  auto package = update::download(*updater, **release, host);
  // Download and verification failures share the same prefix, kept in `download_failed`.
  if (!package) return fail(download_failed + package.failure().message);
  // Nothing of the package touches the disk before its signature holds.
  if (const auto verified =
          update::verify_package(updater->public_key, **release, package->bytes.view(), package->digest);
      !verified)
    return fail(download_failed + verified.failure().message);

  // Returns only when the installer could not be started.
  const auto installed = update::install(*updater, std::move(package->bytes), host);
  // Reached only when install returned, so its failure reason is read without testing.
  return fail("ติดตั้งอัปเดตไม่สำเร็จ: " + installed.failure().message);
}

}  // namespace

Task<Answer> launcher_update_check(const CommandContext& ctx) {
  co_return unpooled(co_await run_blocking([&settings = ctx.settings] { return check_now(settings); }));
}

Task<Answer> launcher_update_install(const CommandContext& ctx) {
  co_return unpooled(
      co_await run_blocking([&settings = ctx.settings, &host = ctx.host] { return install_now(settings, host); }));
}

}  // namespace qv
