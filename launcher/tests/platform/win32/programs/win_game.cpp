// A small Windows game for the tests, built for the window subsystem:
//   win_game [wait]         owns a window it never shows, and ends when that
//                           is asked to close (as `taskkill /PID n` asks); so
//                           does a start without arguments, as a launcher
//                           starts a game. Where no window can be made (Wine
//                           without a display) it waits all the same, and
//                           only a forced end takes it.
//   win_game exit N         ends at once with exit code N
//   win_game echo FILE ...  writes its working folder and each argument it
//                           received, one per line (UTF-8), to FILE, then waits
//                           as "wait" does
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
  if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CLOSE) {
    ::DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(window, message, w, l);
}

int wait_for_close() {
  WNDCLASSW type{};
  type.lpfnWndProc = on_message;
  type.hInstance = ::GetModuleHandleW(nullptr);
  type.lpszClassName = L"qv-test-game";
  ::RegisterClassW(&type);
  if (::CreateWindowExW(0, type.lpszClassName, L"qv test game", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                        nullptr, type.hInstance, nullptr) == nullptr &&
      ::CreateWindowExW(0, type.lpszClassName, L"qv test game", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                        type.hInstance, nullptr) == nullptr)
    return 3;
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int count = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (argv == nullptr) return 2;
  if (count < 2) return wait_for_close();
  const std::wstring mode = argv[1];
  if (mode == L"exit" && count >= 3) return _wtoi(argv[2]);
  if (mode == L"echo" && count >= 3) {
    wchar_t cwd[MAX_PATH];
    const DWORD n = ::GetCurrentDirectoryW(MAX_PATH, cwd);
    std::string text = utf8(std::wstring(cwd, n < MAX_PATH ? n : 0).c_str()) + "\n";
    for (int i = 3; i < count; ++i) text += utf8(argv[i]) + "\n";
    // Written under another name and renamed, so a reader never sees half.
    const std::wstring temp = std::wstring(argv[2]) + L".part";
    HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 4;
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
    ::MoveFileExW(temp.c_str(), argv[2], MOVEFILE_REPLACE_EXISTING);
    return wait_for_close();
  }
  if (mode == L"wait") return wait_for_close();
  return 2;
}
