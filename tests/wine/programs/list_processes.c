/* Lists the running processes of this Wine prefix as "<pid>\t<full path>"
 * lines, for tests that check which games run. */
#include <windows.h>
#include <tlhelp32.h>
#include <stdio.h>

int wmain(void) {
  HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (all == INVALID_HANDLE_VALUE) return 1;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(all, &entry); more; more = Process32NextW(all, &entry)) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (!process) continue;
    wchar_t path[1024];
    DWORD size = 1024;
    if (QueryFullProcessImageNameW(process, 0, path, &size)) {
      char utf8[4096];
      if (WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8, NULL, NULL))
        printf("%lu\t%s\n", (unsigned long)entry.th32ProcessID, utf8);
    }
    CloseHandle(process);
  }
  CloseHandle(all);
  return 0;
}
