// games/install.h — installing or updating one game from its signed release
// (the steps of game_install).
// Runtime: a task per install; several games may install at once, one game
// only once at a time.
//
// The steps, each failing with its own text: admission ("กำลังติดตั้งเกมนี้อยู่แล้ว"),
// the game must not run ("ปิดเกมก่อนแล้วค่อยอัปเดต"), the temporary folder must
// be known ("หาโฟลเดอร์ชั่วคราว (TEMP) ไม่เจอ"; nothing is written), the manifest read afresh
// (its own texts), an installer address that is not https refused
// ("URL ไฟล์ติดตั้งต้องเป็น https"),
// the download into memory with "qv://progress" events,
// verification of the minisign signature against the game's key — nothing
// unverified is written — the installer saved in the user's private
// "QV-GAME" folder under the temporary folder, run silently with "/S" "/NS"
// and deleted once it ran or failed to start (a write that fails leaves no
// part of it), the game's shortcuts removed and its local state read again,
// which is the answer. No answer's head at all (a stall before it, a refused
// connection) fails with "ดาวน์โหลดไม่สำเร็จ — ตรวจสอบอินเทอร์เน็ต"; a head
// outside 2xx with "ดาวน์โหลดไม่สำเร็จ (HTTP <status>)"; a body that stalls or
// is cut after the head, or one the memory cannot hold, as a download that
// broke off ("การดาวน์โหลดขาดหาย — ลองใหม่อีกครั้ง").
#pragma once

#include <string>
#include <string_view>

#include "core/minisign.h"
#include "core/result.h"

namespace qv {

// The whole install is the page command game_install itself (declared in
// games/commands.h, defined in install.cpp beside its steps); the answer is
// the game's LocalGame. No progress event follows a failure.

// The downloaded installer (with its minisign FileHash digest) checked
// against the game's key and the release's signature (both base64 of a
// minisign file's text): the key, the signature and the match each fail
// with the page's own text.
Result<Unit> check_installer_signature(std::string_view pubkey, std::string_view signature,
                                       std::string_view installer, const minisign::Digest& digest);

// Runs the installer at `path` with "/S" "/NS" and waits: its exit code, or
// the system's text when it could not start. Blocks: the blocking pool only.
Result<int> run_installer_silently(const std::string& path);

}  // namespace qv
