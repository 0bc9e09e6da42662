// files/commands.h — picture downloads into the user's Downloads folder and
// revealing a saved picture in the file manager. Nothing here keeps state.
//
// The picture root is "QV-GAME" under the Downloads known folder; a game's
// pictures go into the root joined with sanitize_file_name(game).
#pragma once

#include <string>
#include <vector>

#include "files/dl_items.h"
#include "runtime/host.h"
#include "runtime/runtime.h"

namespace qv {

// Runtime task. Creates the game's folder (also for an empty list), then
// fetches the items one after another (120 s and 256 MiB each, only addresses that begin
// with Settings::picture_url_prefix() and hold no ".."), saves each under the
// first free "<stem>.<ext>" / "<stem> (k).<ext>" without replacing or
// following anything (a write that fails leaves no part of the file), emits "qv://dl" {"done", "total"} after each, and
// answers the saved paths in item order. The first failure ends the call and
// keeps what was saved: "หาโฟลเดอร์ Downloads ไม่เจอ", "สร้างโฟลเดอร์ไม่ได้: <error>",
// "ลิงก์รูปไม่ถูกต้อง", "ดาวน์โหลดไม่สำเร็จ — ตรวจสอบอินเทอร์เน็ต",
// "ดาวน์โหลดไม่สำเร็จ (HTTP <status>)", "การดาวน์โหลดขาดหาย — ลองใหม่อีกครั้ง",
// "บันทึกไฟล์ไม่ได้: <error>".
Task<Answer> download_files(const CommandContext& ctx, std::string game, std::vector<DlItem> items);

// Main thread; never waits for the file manager. A path at or below the
// picture root (component by component, no ".." anywhere) is shown: a
// regular file selected in its folder, anything else opened as a folder.
// Failures: "unknown path" (no Downloads folder), "bad path", or the
// system's text when no program could be started. Answers null.
Answer reveal_path(const CommandContext& ctx, std::string path);

}  // namespace qv
