// update/commands.h — the launcher's own update check and install. Both are
// tasks on the runtime whose work runs on the blocking pool (the updater
// blocks, update/updater.h); a job the pool cannot run fails with the pool's
// own text. Nothing is shared between calls but the settings.
#pragma once

#include "runtime/host.h"
#include "runtime/runtime.h"

namespace qv {

// The newer release as LauncherUpdateInfo {"current","notes","version"}
// (keys sorted), or null when none is newer. Fails with the updater's own
// English text unchanged (update/updater.h). No events.
Task<Answer> launcher_update_check(const CommandContext& ctx);

// Checks again; null when none is newer (nothing downloaded). Otherwise
// downloads the package with "qv://self-update" events (the percent
// received, only when the length was announced), verifies its signature
// before anything touches the disk, and starts its installer, after which
// the launcher quits and no answer reaches the page. Fails with the check's
// text, "ดาวน์โหลดอัปเดตไม่สำเร็จ: <reason>" (download or verification) or
// "ติดตั้งอัปเดตไม่สำเร็จ: <reason>" (unknown package, not written or started).
Task<Answer> launcher_update_install(const CommandContext& ctx);

}  // namespace qv
