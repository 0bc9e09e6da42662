"""The Wine prefix the Windows command tests run in.

    python3 prefix.py make DIR    makes DIR afresh (about 15 s)

A new prefix takes long to make, a copy of a made one a fraction of a
second, so each run of the tests makes one (CTest's fixture wine-host-prefix
runs first in every run) and each test copies it into a prefix of its own.
Nothing of an earlier run's prefix is kept: what a run leaves in Wine's
registry or folders cannot reach the next. The made prefix differs from Wine's default in two ways:
- the user's Desktop, Downloads and the like are real folders inside the
  prefix; Wine makes them links to the Linux user's home, where a test must
  never write;
- windows are drawn by Wine's null driver, so programs can own windows
  without a display: the polite close of a game (taskkill without /F) asks
  the game's windows to close, and a game without any would never obey it.
"""

import os
import pathlib
import shutil
import subprocess
import sys

READY = "qv-prefix-ready"


def environment(prefix, base=None):
    env = dict(os.environ if base is None else base)
    env.update(WINEPREFIX=str(prefix), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def is_ready(prefix):
    return (pathlib.Path(prefix) / READY).exists()


def end_server(prefix, env=None):
    """Ends the prefix's wineserver and every Windows program of it."""
    subprocess.run(["wineserver", "-k"], env=env or environment(prefix), check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make(prefix):
    prefix = pathlib.Path(prefix)
    if prefix.exists():
        end_server(prefix)  # an earlier run's server would write its registry back
        shutil.rmtree(prefix)
    prefix.parent.mkdir(parents=True, exist_ok=True)
    env = environment(prefix)
    quiet = dict(env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wine", "wineboot", "-i"], **quiet)
    subprocess.run(["wine", "C:\\windows\\system32\\reg.exe", "add", "HKCU\\Software\\Wine\\Drivers",
                    "/v", "Graphics", "/d", "null", "/f"], **quiet)
    # The registry reaches its files when the server ends.
    subprocess.run(["wineserver", "-w"], **quiet)
    for user in (prefix / "drive_c" / "users").iterdir():
        for entry in user.iterdir():
            if entry.is_symlink():
                entry.unlink()
                entry.mkdir()
    (prefix / READY).write_text("made by tests/wine/prefix.py\n")


def copy(template, prefix):
    shutil.copytree(template, prefix, symlinks=True)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "make":
        sys.exit("usage: prefix.py make DIR")
    make(sys.argv[2])
