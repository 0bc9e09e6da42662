// platform/data_protection.h — the operating system's per-user data
// protection: bytes sealed so that only the same user on the same machine
// can open them, and any change to them is detected. Any thread; blocks on
// the file system only.
//
// On Linux: authenticated encryption (XChaCha20-Poly1305) under a per-user
// key of 32 random bytes kept in "$XDG_DATA_HOME/qv-user-protection/master.key"
// (folder 0700, file 0600, owned by the user, never through a link). The key
// is made on the first protect; another user (another home) has another key.
//
// On Windows: the system's per-user data protection (CryptProtectData),
// bound to the current user, with no extra entropy and no prompt. Bytes
// sealed with the extra entropy "QVDP1" are opened too; nothing is sealed
// with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

// The sealed form of `plain`; nothing when no key can be had or made.
std::optional<std::string> protect_for_user(std::string_view plain);

// The bytes `protect_for_user` sealed; nothing for bytes sealed for someone
// else, changed, torn or not sealed at all, and when the key is missing or
// not private to the user.
std::optional<std::string> unprotect_for_user(std::string_view sealed);

}  // namespace qv::platform
