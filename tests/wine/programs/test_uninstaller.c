/* The Windows test uninstaller. Run as "<path> /S" (anything else: exit 64;
 * "/S" that is no switch by the installer formats' reading of the raw line,
 * raw_line.h: it "shows its wizard"), it notes its working folder and
 * arguments in "uninstall-ran" beside itself, its raw command line in
 * %USERPROFILE%\qv-test-uninstaller.cmdline, and does what uninstall.cfg
 * beside it says (settings_text.h):
 *   hive, key   its Uninstall entry
 *   entry       "before": deleted before it exits; "after": deleted once it
 *               has exited; "keep": left
 *   files       "remove": its folder removed once it has exited; "keep"
 *   exit        its exit code
 * Like real uninstallers it cannot remove its own running file, so the work
 * after its exit is done by a copy of it in the temporary folder, started
 * as "<copy> --finish <pid> <folder>". */
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>

#include "raw_line.h"
#include "settings_text.h"

static wchar_t cfg_hive[8], cfg_key[512], cfg_entry[16], cfg_files[16], cfg_exit[16];

static BOOL read_settings(const wchar_t* folder) {
  wchar_t path[MAX_PATH];
  _snwprintf(path, MAX_PATH, L"%ls\\uninstall.cfg", folder);
  DWORD size = 0;
  char* text = read_whole_file(path, &size);
  if (!text) return FALSE;
  setting(text, size, "hive", cfg_hive, 8);
  setting(text, size, "key", cfg_key, 512);
  setting(text, size, "entry", cfg_entry, 16);
  setting(text, size, "files", cfg_files, 16);
  setting(text, size, "exit", cfg_exit, 16);
  return TRUE;
}

static void delete_entry(void) { RegDeleteKeyExW(hive_named(cfg_hive), cfg_key, KEY_WOW64_64KEY, 0); }

static void remove_folder(const wchar_t* folder) {
  /* SHFileOperationW takes a list ending in two NULs. */
  wchar_t from[MAX_PATH + 2] = {0};
  wcsncpy(from, folder, MAX_PATH);
  SHFILEOPSTRUCTW op = {0};
  op.wFunc = FO_DELETE;
  op.pFrom = from;
  op.fFlags = FOF_NO_UI;
  SHFileOperationW(&op);
}

static int finish(const wchar_t* pid_text, const wchar_t* folder) {
  HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, (DWORD)wcstoul(pid_text, NULL, 10));
  if (parent) {
    WaitForSingleObject(parent, 60000);
    CloseHandle(parent);
  }
  if (!read_settings(folder)) return 66;
  if (wcscmp(cfg_files, L"remove") == 0) remove_folder(folder);
  if (wcscmp(cfg_entry, L"after") == 0) delete_entry();
  return 0;
}

static void note_run(const wchar_t* folder, int argc, wchar_t** argv) {
  wchar_t path[MAX_PATH], cwd[MAX_PATH];
  _snwprintf(path, MAX_PATH, L"%ls\\uninstall-ran", folder);
  GetCurrentDirectoryW(MAX_PATH, cwd);
  FILE* out = _wfopen(path, L"wb");
  if (!out) return;
  char line[4 * MAX_PATH];
  WideCharToMultiByte(CP_UTF8, 0, cwd, -1, line, sizeof line, NULL, NULL);
  fprintf(out, "%s\n", line);
  for (int i = 1; i < argc; ++i) {
    WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, line, sizeof line, NULL, NULL);
    fprintf(out, "%s\n", line);
  }
  fclose(out);
}

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && wcscmp(argv[1], L"--finish") == 0) return finish(argv[2], argv[3]);
  wchar_t self[MAX_PATH], folder[MAX_PATH];
  DWORD n = GetModuleFileNameW(NULL, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 70;
  wcscpy(folder, self);
  *wcsrchr(folder, L'\\') = 0;
  note_run(folder, argc, argv);
  if (!record_raw_line(L"qv-test-uninstaller.cmdline")) return 69;
  if (argc != 2 || wcscmp(argv[1], L"/S") != 0) return 64;
  if (!has_bare_switch(L"/S")) return WIZARD_SHOWN;
  if (!read_settings(folder)) return 66;
  if (wcscmp(cfg_entry, L"before") == 0) delete_entry();
  if (wcscmp(cfg_entry, L"after") == 0 || wcscmp(cfg_files, L"remove") == 0) {
    wchar_t temp[MAX_PATH], copy[MAX_PATH], line[3 * MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    _snwprintf(copy, MAX_PATH, L"%lsqv-test-uninstall-%lu.exe", temp, (unsigned long)GetCurrentProcessId());
    if (!CopyFileW(self, copy, FALSE)) return 67;
    _snwprintf(line, 3 * MAX_PATH, L"\"%ls\" --finish %lu \"%ls\"", copy, (unsigned long)GetCurrentProcessId(), folder);
    STARTUPINFOW si = {0};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(copy, line, NULL, NULL, FALSE, DETACHED_PROCESS, NULL, temp, &si, &pi)) return 67;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  return _wtoi(cfg_exit);
}
