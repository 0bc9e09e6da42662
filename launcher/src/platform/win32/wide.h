// platform/win32/wide.h — the one place where text crosses between our UTF-8
// and the system's UTF-16, and where the system's error codes become the
// texts the page may see. Any thread.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv::platform::win32 {

// `text` as UTF-16; nothing when it is not UTF-8 or holds a NUL (the system
// would read a shorter name than the one checked).
std::optional<std::wstring> wide_from_utf8(std::string_view text);

// UTF-16 from the system as UTF-8. Strict: nothing for an unpaired
// surrogate. Lenient: an unpaired surrogate becomes U+FFFD.
std::optional<std::string> utf8_from_wide_strict(std::wstring_view text);
std::string utf8_from_wide(std::wstring_view text);

// The system's description of an error code, as UTF-8 without the trailing
// line break; "error <n>" when the system has none.
std::string system_error_text(DWORD error);
inline std::string last_error_text() { return system_error_text(::GetLastError()); }

// A handle closed when it goes out of scope.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : h(other.h) { other.h = nullptr; }
  ~Handle() {
    if (h != nullptr) ::CloseHandle(h);
  }
  explicit operator bool() const { return h != nullptr; }
};

// Writes all of `bytes` to `file`; false on failure (GetLastError says why).
bool write_all(HANDLE file, std::string_view bytes);

// Writes all of `bytes` to the new file `file` made at `path`, then closes
// it; on failure the file is closed and deleted (a file cut short by a full
// disk would keep the disk full) and the system's text is the answer.
std::optional<std::string> fill_new_file(Handle file, const std::filesystem::path& path, std::string_view bytes);

// `bytes` random bytes as lower-case hex, for names no one can guess in
// advance.
std::wstring random_hex(std::size_t bytes);

// The folder System32 ("C:\Windows\System32"), joined with `file`.
std::wstring system_file(std::wstring_view file);

}  // namespace qv::platform::win32
