/*
 * Converts text between UTF-8 and the system's UTF-16, turns error codes into UTF-8 text, and
 * writes, names and locates files for the rest of the Windows layer. Both conversion directions
 * use the same two-pass pattern. A first call with no buffer learns the length, then a second call
 * fills a buffer of exactly that size, and a differing count is a failure. The error text leans on
 * the lenient conversion. fill_new_file takes ownership of the Handle, so the file is closed
 * before it is deleted on failure.
 */
#include "platform/win32/wide.h"

#include <sodium.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace qv::platform::win32 {

std::optional<std::wstring> wide_from_utf8(std::string_view text) {
  // A NUL inside would end the name early for the system calls that later receive it, so it is
  // refused before any conversion.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  // Answered here because the conversion call reports zero for empty input, which the check below
  // would treat as failure.
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  // First pass with no buffer answers the number of UTF-16 units needed; with MB_ERR_INVALID_CHARS
  // an invalid byte sequence makes it answer 0.
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  // The length is passed explicitly, so the output carries no terminating NUL of its own.
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), n) != n) return std::nullopt;
  return out;
}

namespace {

// Shared by the strict and lenient forms: `flags` alone decides whether an unpaired surrogate
// fails or is replaced.
std::optional<std::string> convert(std::wstring_view text, DWORD flags) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  if (::WideCharToMultiByte(CP_UTF8, flags, text.data(), size, out.data(), n, nullptr, nullptr) != n)
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> utf8_from_wide_strict(std::wstring_view text) {
  return convert(text, WC_ERR_INVALID_CHARS);
}

// A failed lenient conversion gives the empty string rather than nothing.
std::string utf8_from_wide(std::wstring_view text) { return convert(text, 0).value_or(std::string()); }

std::string system_error_text(DWORD error) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
  // `buffer`, hence the cast of that address; LocalFree must release it.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (n > 0 && buffer != nullptr) text.assign(buffer, n);
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return "error " + std::to_string(error);
  return utf8_from_wide(text);
}

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // At most 1 MiB per call keeps the count within a DWORD; a 3 MiB input takes three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    // A successful write of zero bytes would loop forever, so it counts as failure.
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

std::optional<std::string> fill_new_file(Handle file, const std::filesystem::path& path, std::string_view bytes) {
  const bool written = write_all(file.h, bytes);
  // Saved before CloseHandle can overwrite the last error.
  const DWORD error = ::GetLastError();
  // Emptying the Handle first keeps its destructor from closing the same handle again.
  const bool closed = ::CloseHandle(std::exchange(file.h, nullptr)) != 0;
  if (written && closed) return std::nullopt;
  // When the write succeeded, the close is what failed, so its error is the current one.
  const std::string text = system_error_text(written ? ::GetLastError() : error);
  ::DeleteFileW(path.c_str());
  return text;
}

std::wstring random_hex(std::size_t bytes) {
  // Idempotent and safe from any thread; the library asks for it before use.
  // Without it no name part at all: the callers' exclusive creates still
  // refuse a name that is taken.
  if (sodium_init() < 0) return {};
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  static constexpr wchar_t hex_digits[] = L"0123456789abcdef";
  std::wstring out;
  // Each byte gives two digits, high nibble first: 0xa7 becomes "a7", so the result has twice
  // `bytes` characters.
  for (const unsigned char b : raw) {
    out += hex_digits[b >> 4];
    out += hex_digits[b & 15];
  }
  return out;
}

std::wstring system_file(std::wstring_view file) {
  std::vector<wchar_t> buffer(MAX_PATH);
  UINT n = ::GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
  // The call answers the length without the NUL when the path fits, or the size needed including
  // the NUL when it does not, hence the test and the resize to n + 1.
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = ::GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
  }
  // Without the system's answer the usual place is the best guess; a name
  // alone would be looked up on the search path, where a namesake may wait.
  std::wstring folder = (n > 0 && n < buffer.size()) ? std::wstring(buffer.data(), n) : L"C:\\Windows\\System32";
  // `folder` is never empty here, since both choices above hold text.
  if (folder.back() != L'\\') folder += L'\\';
  return folder + std::wstring(file);
}

}  // namespace qv::platform::win32
