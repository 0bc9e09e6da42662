"""Signed releases of test games for the install tests, the benchmark and
`make run`: a real installer (a shell script that carries a real game binary
at its end, writes the game's Uninstall entry with qv-reg and leaves an
uninstaller beside the game), its minisign signature made by the minisign
command, and the release manifest beside it.

    key = SigningKey.make(folder / "keys")
    release = publish(files_dir, "games/demo", key, base=..., product="Demo Game",
                      version="1.0.0", exe="demo.exe", install_dir=..., reg_tool=...)
    release.manifest_path   # the path below /files/ of the manifest
"""

import base64
import json
import pathlib
import shlex
import subprocess
import urllib.parse

UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
# The real binary a test game is made of by default: /proc/<pid>/exe names
# the copy.
GAME_BINARY = pathlib.Path("/bin/sleep")


class SigningKey:
    def __init__(self, public_file, secret_file):
        self.public_file = pathlib.Path(public_file)
        self.secret_file = pathlib.Path(secret_file)

    @classmethod
    def make(cls, folder, name="game"):
        folder = pathlib.Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        pub, sec = folder / f"{name}.pub", folder / f"{name}.key"
        subprocess.run(["minisign", "-G", "-W", "-f", "-p", str(pub), "-s", str(sec)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return cls(pub, sec)

    @property
    def pubkey(self):
        """The form the catalogue carries: base64 of the public-key file."""
        return base64.b64encode(self.public_file.read_bytes()).decode()

    def sign(self, path, legacy=False, trusted_comment=None):
        """The text of a fresh signature file for `path`."""
        sig = pathlib.Path(str(path) + ".minisig")
        args = ["minisign", "-S", "-s", str(self.secret_file), "-m", str(path), "-x", str(sig)]
        if legacy:
            args.append("-l")
        if trusted_comment is not None:
            args += ["-t", trusted_comment]
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = sig.read_text()
        sig.unlink()
        return text


def installer_script(*, product, version, exe, install_dir, reg_tool, exit_code=0, installs_game=True,
                     wait_for=None, payload=b""):
    """An installer that accepts exactly "/S" "/NS", copies the game binary
    carried at its end to install_dir/exe, writes the Uninstall entry, an
    uninstaller (taking "/S") and a desktop shortcut (which the launcher
    must remove), and exits with `exit_code`. `install_dir` None: a folder
    under the user's data folder, found when the installer runs. With
    `wait_for` it first waits until that file exists, so a test can hold it
    mid-run without any timing."""
    q = shlex.quote
    key = q(UNINSTALL_KEY + product)
    reg = q(str(reg_tool))
    if install_dir is None:
        where = 'dir="${XDG_DATA_HOME:-$HOME/.local/share}/QV Games/"' + q(product)
    else:
        where = "dir=" + q(str(install_dir))
    lines = [
        "#!/bin/sh",
        "# Test game installer; the game binary rides at the end of this file.",
        '[ $# -eq 2 ] && [ "$1" = /S ] && [ "$2" = /NS ] || exit 64',
        "set -e",
        where,
    ]
    if wait_for:
        lines.append(f"while [ ! -e {q(str(wait_for))} ]; do sleep 0.05; done")
    if installs_game:
        uninstaller = "\n".join([
            "#!/bin/sh",
            '[ "$1" = /S ] || exit 64',
            f"{reg} delete {key} /f >/dev/null",
            'rm -rf "$(dirname "$0")"',
        ])
        lines += [
            'mkdir -p "$dir"',
            f'tail -c {len(payload)} "$0" > "$dir"/{q(exe)}',
            f'chmod 755 "$dir"/{q(exe)}',
            f'printf "%s\\n" {q(uninstaller)} > "$dir/uninstall"',
            'chmod 755 "$dir/uninstall"',
            f"{reg} add {key} /v DisplayVersion /d {q(version)} /f >/dev/null",
            f'{reg} add {key} /v InstallLocation /d "$dir" /f >/dev/null',
            f'{reg} add {key} /v DisplayIcon /d "$dir"/{q(exe + ",0")} /f >/dev/null',
            f'{reg} add {key} /v UninstallString /d "\\"$dir/uninstall\\"" /f >/dev/null',
        ]
    lines += [
        'desktop="${HOME}/Desktop"',
        'mkdir -p "$desktop"',
        f'echo shortcut > "$desktop"/{q(product + ".lnk")}',
        f"exit {int(exit_code)}",
    ]
    return ("\n".join(lines) + "\n").encode() + payload


class Release:
    def __init__(self, manifest_path, installer_path, installer, signature):
        self.manifest_path = manifest_path    # below /files/
        self.installer_path = installer_path  # below /files/
        self.installer = installer            # the bytes served
        self.signature = signature            # the signature file's text


def linux_installer(*, reg_tool, game_binary=GAME_BINARY):
    """The maker of Linux test installers (installer_script) carrying
    `game_binary`; `padding` bytes of filler make a large one."""
    payload = pathlib.Path(game_binary).read_bytes()

    def build(*, padding=0, **what):
        script = installer_script(reg_tool=reg_tool, payload=payload, **what)
        if padding:
            # Filler goes before the payload's tail-read region: into a comment
            # line the shell never reaches (after exit), ahead of the binary.
            script = script[: -len(payload)] + b"#" + b"\0" * padding + b"\n" + payload
        return script
    return build


def windows_installer(*, installer, game, uninstaller, host_path, hive="HKCU"):
    """The maker of Windows test installers: the program `installer`
    (tests/wine/programs/test_installer.c) with the game, the uninstaller and
    its settings at its end. `host_path` turns a path on this side into the
    Windows path the installer uses; the Uninstall entry goes under `hive`."""
    program, game_bytes, uninstaller_bytes = (pathlib.Path(p).read_bytes() for p in (installer, game, uninstaller))

    def build(*, product, version, exe, install_dir, exit_code=0, installs_game=True, wait_for=None, padding=0):
        settings = {"product": product, "version": version, "exe": exe, "dir": host_path(install_dir), "hive": hive,
                    "exit_code": int(exit_code), "installs_game": int(bool(installs_game)),
                    "wait_for": host_path(wait_for) if wait_for else "", "game_size": len(game_bytes),
                    "uninstaller_size": len(uninstaller_bytes)}
        text = "".join(f"{k}={v}\n" for k, v in settings.items()).encode()
        return (program + b"\0" * padding + game_bytes + uninstaller_bytes + text + len(text).to_bytes(4, "little")
                + b"QVSETUP1")
    return build


def publish(files_dir, folder, key, *, base, product, version, exe, install_dir, reg_tool=None,
            legacy=False, trusted_comment=None, exit_code=0, installs_game=True, wait_for=None,
            padding=0, manifest_extra=None, game_binary=GAME_BINARY, build=None):
    """Writes the installer and its manifest under files_dir/folder and
    answers the Release. The installer comes from `build` (a maker above;
    by default the Linux one with `reg_tool` and `game_binary`); `base` is the
    server's https address the manifest points into."""
    files_dir = pathlib.Path(files_dir)
    build = build or linux_installer(reg_tool=reg_tool, game_binary=game_binary)
    script = build(product=product, version=version, exe=exe, install_dir=install_dir, exit_code=exit_code,
                   installs_game=installs_game, wait_for=wait_for, padding=padding)
    target = files_dir / folder
    target.mkdir(parents=True, exist_ok=True)
    name = f"setup-{version}.bin"
    (target / name).write_bytes(script)
    signature = key.sign(target / name, legacy=legacy, trusted_comment=trusted_comment)
    installer_path = f"{folder}/{name}"
    manifest = {
        "version": "v" + version,
        "notes": f"Release {version}",
        "pub_date": "2026-12-01T00:00:00Z",
        "platforms": {
            # Other than ASCII (a version in Thai digits) in %-escapes, as a server writes it.
            "windows-x86_64": {"url": f"{base}/files/{urllib.parse.quote(installer_path)}",
                               "signature": base64.b64encode(signature.encode()).decode()},
            "linux-x86_64": {"url": "https://elsewhere.invalid/x", "signature": "x"},
        },
    }
    manifest.update(manifest_extra or {})
    (target / "latest.json").write_text(json.dumps(manifest, ensure_ascii=False))
    return Release(f"{folder}/latest.json", installer_path, script, signature)
