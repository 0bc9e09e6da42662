/* The Windows test installer. It notes its raw command line in
 * %USERPROFILE%\qv-test-installer.cmdline and accepts exactly "/S" "/NS",
 * which must also be switches by the installer formats' own reading of that
 * line (raw_line.h); quoted, it "shows its wizard". What it installs
 * rides at the end of its own file, so the signature covers all of it:
 *
 *   <this program> <game> <uninstaller> <settings> <u32 settings size> "QVSETUP1"
 *
 * settings (settings_text.h): product, version, exe, dir, hive (HKCU/HKLM),
 * exit_code, installs_game (1/0), wait_for (a file to wait for before any
 * work, so a test can hold it mid-run), game_size, uninstaller_size.
 *
 * It copies the game to <dir>\<exe>, the uninstaller to <dir>\uninstall.exe
 * with its settings in uninstall.cfg, writes the Uninstall entry, puts the
 * shortcut "<product>.lnk" on the desktop and in the Start Menu (which the
 * launcher must remove) and exits with exit_code. */
#include <windows.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>

#include "raw_line.h"
#include "settings_text.h"

#define UNINSTALL L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"

static BOOL set_text(HKEY key, const wchar_t* name, const wchar_t* text) {
  return RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)text, (DWORD)((wcslen(text) + 1) * sizeof(wchar_t))) ==
         ERROR_SUCCESS;
}

static void put_shortcut(REFKNOWNFOLDERID folder, const wchar_t* product) {
  wchar_t* base = NULL;
  if (SHGetKnownFolderPath(folder, KF_FLAG_CREATE, NULL, &base) != S_OK) return;
  wchar_t path[MAX_PATH];
  _snwprintf(path, MAX_PATH, L"%ls\\%ls.lnk", base, product);
  path[MAX_PATH - 1] = 0;
  write_whole_file(path, "shortcut", 8);
  CoTaskMemFree(base);
}

int wmain(int argc, wchar_t** argv) {
  if (!record_raw_line(L"qv-test-installer.cmdline")) return 69;
  if (argc != 3 || wcscmp(argv[1], L"/S") != 0 || wcscmp(argv[2], L"/NS") != 0) return 64;
  if (!has_bare_switch(L"/S") || !has_bare_switch(L"/NS")) return WIZARD_SHOWN;
  wchar_t self[MAX_PATH];
  DWORD self_size = GetModuleFileNameW(NULL, self, MAX_PATH);
  if (self_size == 0 || self_size >= MAX_PATH) return 70;
  DWORD size = 0;
  char* data = read_whole_file(self, &size);
  if (!data || size < 12 || memcmp(data + size - 8, "QVSETUP1", 8) != 0) return 65;
  DWORD text_size;
  memcpy(&text_size, data + size - 12, 4);
  if (text_size > size - 12) return 65;
  const char* text = data + size - 12 - text_size;

  wchar_t product[256], version[64], exe[256], dir[MAX_PATH], hive[8], exit_code[16], installs[4], wait_for[MAX_PATH],
      game_size[24], uninstaller_size[24];
  setting(text, text_size, "product", product, 256);
  setting(text, text_size, "version", version, 64);
  setting(text, text_size, "exe", exe, 256);
  setting(text, text_size, "dir", dir, MAX_PATH);
  setting(text, text_size, "hive", hive, 8);
  setting(text, text_size, "exit_code", exit_code, 16);
  setting(text, text_size, "installs_game", installs, 4);
  setting(text, text_size, "wait_for", wait_for, MAX_PATH);
  setting(text, text_size, "game_size", game_size, 24);
  setting(text, text_size, "uninstaller_size", uninstaller_size, 24);
  DWORD game_bytes = (DWORD)wcstoul(game_size, NULL, 10), uninstaller_bytes = (DWORD)wcstoul(uninstaller_size, NULL, 10);
  if (game_bytes + uninstaller_bytes > size - 12 - text_size) return 65;
  const char* uninstaller = text - uninstaller_bytes;
  const char* game = uninstaller - game_bytes;

  if (wait_for[0])
    while (GetFileAttributesW(wait_for) == INVALID_FILE_ATTRIBUTES) Sleep(50);

  if (wcscmp(installs, L"1") == 0) {
    wchar_t path[MAX_PATH], value[MAX_PATH + 8];
    int made = SHCreateDirectoryExW(NULL, dir, NULL);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) return 71;
    _snwprintf(path, MAX_PATH, L"%ls\\%ls", dir, exe);
    if (!write_whole_file(path, game, game_bytes)) return 72;
    _snwprintf(path, MAX_PATH, L"%ls\\uninstall.exe", dir);
    if (!write_whole_file(path, uninstaller, uninstaller_bytes)) return 72;
    char cfg[1024];
    int cfg_size = snprintf(cfg, sizeof cfg, "hive=%ls\nkey=" "%ls%ls\nentry=after\nfiles=remove\nexit=0\n", hive,
                            UNINSTALL, product);
    /* snprintf's %ls writes the ANSI form; the names the tests use are ASCII. */
    _snwprintf(path, MAX_PATH, L"%ls\\uninstall.cfg", dir);
    if (cfg_size <= 0 || !write_whole_file(path, cfg, (DWORD)cfg_size)) return 72;

    wchar_t key_name[512];
    _snwprintf(key_name, 512, UNINSTALL L"%ls", product);
    HKEY key;
    if (RegCreateKeyExW(hive_named(hive), key_name, 0, NULL, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, NULL, &key, NULL) !=
        ERROR_SUCCESS)
      return 73;
    _snwprintf(value, MAX_PATH + 8, L"%ls\\%ls,0", dir, exe);
    BOOL ok = set_text(key, L"DisplayVersion", version) && set_text(key, L"InstallLocation", dir) &&
              set_text(key, L"DisplayIcon", value);
    _snwprintf(value, MAX_PATH + 8, L"\"%ls\\uninstall.exe\"", dir);
    ok = ok && set_text(key, L"UninstallString", value);
    RegCloseKey(key);
    if (!ok) return 73;
  }
  put_shortcut(&FOLDERID_Desktop, product);
  put_shortcut(&FOLDERID_Programs, product);
  return _wtoi(exit_code);
}
