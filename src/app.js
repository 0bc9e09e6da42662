'use strict';
const T = globalThis.__SHELL__;
if (T) T.core.invoke('app_version', {}).then((v) => { document.getElementById('version').textContent = v; });
