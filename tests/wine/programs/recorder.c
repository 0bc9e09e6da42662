/* Stands in for the launcher's own installer, msiexec.exe and the system
 * tools (taskkill, reg, Explorer) in the tests under Wine: appends its raw
 * command line (UTF-8) as one line to %USERPROFILE%\qv-installer.cmdline
 * and ends. */
#include "raw_line.h"

int wmain(void) { return record_raw_line(L"qv-installer.cmdline") ? 0 : 4; }
