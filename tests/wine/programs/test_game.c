/* A Windows stand-in game for the tests under Wine: a real program, so the
 * process list names it by its own path. It notes its process id in the file
 * "started" of its working folder and runs until it is ended. It keeps one
 * hidden top-level window, because the polite close (taskkill without /F)
 * asks a program to end through its windows; it obeys by noting "closed" in
 * its working folder and ending. A copy whose file name holds "stubborn"
 * ignores that request. */
#include <windows.h>
#include <stdio.h>
#include <wchar.h>

static int stubborn;

static LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CLOSE) {
    if (!stubborn) {
      FILE* closed = _wfopen(L"closed", L"wb");
      if (closed) fclose(closed);
      PostQuitMessage(0);
    }
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

int wmain(void) {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(NULL, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 3;
  const wchar_t* name = wcsrchr(self, L'\\');
  stubborn = wcsstr(name ? name : self, L"stubborn") != NULL;

  WNDCLASSW type = {0};
  type.lpfnWndProc = on_message;
  type.hInstance = GetModuleHandleW(NULL);
  type.lpszClassName = L"qv-test-game";
  if (!RegisterClassW(&type)) return 4;
  if (!CreateWindowExW(0, type.lpszClassName, L"QV test game", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, NULL, NULL,
                       type.hInstance, NULL))
    return 5;

  /* Noted once the window exists, so a test that saw the line can close it. */
  FILE* started = _wfopen(L"started", L"ab");
  if (started) {
    fprintf(started, "%lu\n", (unsigned long)GetCurrentProcessId());
    fclose(started);
  }
  MSG message;
  while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
