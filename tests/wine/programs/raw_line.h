/* The raw command line (GetCommandLineW) as Windows programs meet it: kept
 * for the test to read, and read for switches the way the common installer
 * formats read it, not as the C runtime splits it. */
#pragma once
#include <windows.h>
#include <stdio.h>
#include <wchar.h>

/* What an installer does when its silent switch is not there: it shows its
 * wizard and waits for a user. The test programs end with this code
 * instead, so the test fails at once rather than hanging. */
#define WIZARD_SHOWN 74

/* The line after the program part (quoted, or up to the first blank or tab)
 * and the blanks that follow it. */
static inline const wchar_t* raw_parameters(void) {
  const wchar_t* at = GetCommandLineW();
  if (*at == L'"') {
    const wchar_t* end = wcschr(at + 1, L'"');
    at = end ? end + 1 : at + wcslen(at);
  }
  while (*at && *at != L' ' && *at != L'\t') ++at;
  while (*at == L' ' || *at == L'\t') ++at;
  return at;
}

/* Whether `name` ("/S") is a switch of the line: it starts the parameters
 * or follows a blank, and a blank or the end follows it. "/S" in quotes is
 * no switch to such an installer. */
static inline BOOL has_bare_switch(const wchar_t* name) {
  const wchar_t* parameters = raw_parameters();
  const size_t size = wcslen(name);
  for (const wchar_t* at = wcsstr(parameters, name); at; at = wcsstr(at + 1, name)) {
    const BOOL starts = at == parameters || at[-1] == L' ';
    const BOOL ends = at[size] == 0 || at[size] == L' ';
    if (starts && ends) return TRUE;
  }
  return FALSE;
}

/* Appends the raw line (UTF-8) and a line break to %USERPROFILE%\<file>,
 * one line per start. */
static inline BOOL record_raw_line(const wchar_t* file) {
  wchar_t path[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"USERPROFILE", path, MAX_PATH);
  if (n == 0 || n + 1 + wcslen(file) >= MAX_PATH) return FALSE;
  wcscat(path, L"\\");
  wcscat(path, file);
  static char line[4 * 32768];
  int size = WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, line, sizeof line, NULL, NULL);
  FILE* out = _wfopen(path, L"ab");
  if (!out || size <= 0) {
    if (out) fclose(out);
    return FALSE;
  }
  line[size - 1] = '\n';
  fwrite(line, 1, (size_t)size, out);
  return fclose(out) == 0;
}
