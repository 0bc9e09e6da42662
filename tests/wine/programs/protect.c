/* The per-user data protection as any Windows program uses it, for the
 * saved-session tests: qv-protect.exe protect|unprotect IN OUT [ENTROPY]
 * reads IN, seals it for the current user (or opens a sealed file), with no
 * extra entropy unless ENTROPY is given, and writes OUT. Exit 0 on success,
 * 2 when the system refuses the bytes. */
#include <windows.h>
#include <dpapi.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

static int read_file(const wchar_t* path, DATA_BLOB* blob) {
  FILE* in = _wfopen(path, L"rb");
  if (!in) return 0;
  static BYTE buffer[1 << 20];
  blob->cbData = (DWORD)fread(buffer, 1, sizeof buffer, in);
  blob->pbData = buffer;
  return fclose(in) == 0;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 && argc != 5) return 1;
  const int protect = wcscmp(argv[1], L"protect") == 0;
  if (!protect && wcscmp(argv[1], L"unprotect") != 0) return 1;
  DATA_BLOB in, out, entropy;
  if (!read_file(argv[2], &in)) return 3;
  char text[256];
  if (argc == 5) {
    int n = WideCharToMultiByte(CP_UTF8, 0, argv[4], -1, text, sizeof text, NULL, NULL);
    if (n <= 0) return 1;
    entropy.cbData = (DWORD)(n - 1);
    entropy.pbData = (BYTE*)text;
  }
  DATA_BLOB* extra = argc == 5 ? &entropy : NULL;
  const BOOL done = protect ? CryptProtectData(&in, NULL, extra, NULL, NULL, CRYPTPROTECT_UI_FORBIDDEN, &out)
                            : CryptUnprotectData(&in, NULL, extra, NULL, NULL, CRYPTPROTECT_UI_FORBIDDEN, &out);
  if (!done) return 2;
  FILE* file = _wfopen(argv[3], L"wb");
  if (!file) return 4;
  fwrite(out.pbData, 1, out.cbData, file);
  LocalFree(out.pbData);
  return fclose(file) == 0 ? 0 : 5;
}
