"""The Wine prefix the Windows command tests run in.

A new prefix takes long to make, a copy of a made one a fraction of a
second, so each run of the tests makes one (CTest's fixture wine-host-prefix
runs first in every run, scripts/wine-prefix --afresh) and each test copies
it into a prefix of its own. Nothing of an earlier run's prefix is kept:
what a run leaves in Wine's registry or folders cannot reach the next.
scripts/wine-prefix is the one maker, of this prefix as of the module tests':
its comment says how a made prefix differs from Wine's default.
"""

import os
import pathlib
import shutil
import subprocess

READY = ".ready"  # written by scripts/wine-prefix once the prefix is whole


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


def copy(template, prefix):
    shutil.copytree(template, prefix, symlinks=True)

