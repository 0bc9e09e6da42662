/* "key=value" lines (UTF-8), the settings that the test installer carries at
 * its end and the test uninstaller keeps beside itself. */
#pragma once
#include <windows.h>
#include <string.h>
#include <wchar.h>

/* The value of `key` in `text` (`size` bytes) as UTF-16 in `out`; "" when
 * absent. */
static inline void setting(const char* text, size_t size, const char* key, wchar_t* out, int out_size) {
  size_t key_size = strlen(key);
  out[0] = 0;
  for (size_t at = 0; at < size;) {
    const char* line = text + at;
    const char* end = memchr(line, '\n', size - at);
    size_t length = end ? (size_t)(end - line) : size - at;
    if (length > key_size && memcmp(line, key, key_size) == 0 && line[key_size] == '=') {
      int n = MultiByteToWideChar(CP_UTF8, 0, line + key_size + 1, (int)(length - key_size - 1), out, out_size - 1);
      out[n > 0 ? n : 0] = 0;
      return;
    }
    at += length + 1;
  }
}

static inline HKEY hive_named(const wchar_t* name) {
  return wcscmp(name, L"HKLM") == 0 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

static inline BOOL write_whole_file(const wchar_t* path, const void* data, DWORD size) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  BOOL ok = WriteFile(file, data, size, &written, NULL) && written == size;
  return CloseHandle(file) && ok;
}

/* The whole file at `path` in a buffer of ours (freed by the process's end). */
static inline char* read_whole_file(const wchar_t* path, DWORD* size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return NULL;
  LARGE_INTEGER length;
  char* data = NULL;
  if (GetFileSizeEx(file, &length) && length.QuadPart < 0x40000000) {
    data = HeapAlloc(GetProcessHeap(), 0, (SIZE_T)length.QuadPart + 1);
    DWORD got = 0;
    if (data && ReadFile(file, data, (DWORD)length.QuadPart, &got, NULL) && got == (DWORD)length.QuadPart) {
      *size = got;
      data[got] = 0;
    } else {
      data = NULL;
    }
  }
  CloseHandle(file);
  return data;
}
