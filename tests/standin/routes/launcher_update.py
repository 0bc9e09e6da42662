"""The launcher's own update on the file server: the manifest at
/files/QV-GAME/updater.json and packages under /files/QV-GAME/packages/.

At start one package is made: an "installer" script that records how it was
started into $HOME/qv-installer.args (its arguments, each ended by a NUL
byte) and $HOME/qv-installer.fds ("<descriptor> <where it leads>" for each
open descriptor, one a line), and is signed with keys/updater.key for the
version after the build's (versions.OFFERED_VERSION). The default manifest
offers that version with it as "windows-x86_64".

Tests change both through the control route (never recorded):
    POST /__control/launcher-update {"manifest": <JSON value, or a text sent
        exactly as it is>, "packages": {"<name>": "<base64 of the bytes>"}}
In the manifest every "{base}" becomes this server's own address. Faults
(stalls, pieces, no length) apply to these paths like any other.
"""

import base64
import json

from signing import sign
from standin import Reply, failure, ok, on_start, route
from versions import OFFERED_VERSION

INSTALLER_NAME = f"QV-GAME_{OFFERED_VERSION}_x64-setup"

RECORDING_INSTALLER = b"""#!/bin/sh
# The launcher's stand-in installer: records how it was started, then ends.
out="$HOME/qv-installer"
# A subshell takes the redirection, so this shell's own descriptors are listed.
(find /proc/$$/fd -mindepth 1 -maxdepth 1 -printf '%f %l\\n') > "$out.fds.part"
printf '%s\\0' "$@" > "$out.args.part"
mv "$out.fds.part" "$out.fds"
mv "$out.args.part" "$out.args"
"""


def _with_base(value, base):
    if isinstance(value, str):
        return value.replace("{base}", base)
    if isinstance(value, list):
        return [_with_base(v, base) for v in value]
    if isinstance(value, dict):
        return {k: _with_base(v, base) for k, v in value.items()}
    return value


@on_start
def _make_default_release(server):
    signature = sign(RECORDING_INSTALLER, "timestamp:1765789200\tfile:" + INSTALLER_NAME + "\tversion:" + OFFERED_VERSION)
    server.state["launcher_packages"] = {INSTALLER_NAME: RECORDING_INSTALLER}
    server.state["launcher_manifest"] = {
        "version": OFFERED_VERSION,
        "notes": "แก้ไขข้อผิดพลาดเล็กน้อย",
        "pub_date": "2026-12-15T09:00:00Z",
        "platforms": {"windows-x86_64": {"url": "{base}/files/QV-GAME/packages/" + INSTALLER_NAME,
                                         "signature": signature}},
    }


@route("GET", "/files/QV-GAME/updater.json")
def manifest(req):
    value = _with_base(req.server.state["launcher_manifest"], req.base_url)
    body = value if isinstance(value, str) else json.dumps(value, ensure_ascii=False)
    return Reply(200, body, "application/json")


@route("GET", r"/files/QV-GAME/packages/(?P<name>[^/]+)")
def package(req, name):
    data = req.server.state["launcher_packages"].get(name)
    if data is None:
        return Reply(404, b"not found", "text/plain")
    return Reply(200, data, "application/octet-stream")


@route("POST", "/__control/launcher-update")
def control(req):
    spec = req.json()
    if not isinstance(spec, dict):
        return failure("BAD_REQUEST", status=400)
    if "manifest" in spec:
        req.server.state["launcher_manifest"] = spec["manifest"]
    for name, data in (spec.get("packages") or {}).items():
        req.server.state["launcher_packages"][name] = base64.b64decode(data)
    return ok()
