// shell/shell.h — the desktop shell: the window "main" with the page, the
// bridge, events and the plugins. Main thread.
#pragma once

namespace qv::shell {

}  // namespace qv::shell
