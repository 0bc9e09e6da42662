"""The Wine prefix the Windows command tests run in.

A new prefix takes long to make, a copy of a made one a fraction of a
second, so each run of the tests makes one (CTest's fixture wine.prefix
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
# The Wine environment that scripts/wine-run and scripts/wine-prefix read too.
ENVIRONMENT_FILE = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "wine.env"


def read_environment_file(path=ENVIRONMENT_FILE):
    """(names set with their values, names unset) of the file's two kinds
    of line, "NAME=value" and "unset NAME..."."""
    settings, unset = {}, []
    for line in path.read_text().splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("unset "):
            unset += line.split()[1:]
        else:
            name, value = line.split("=", 1)
            settings[name] = value
    return settings, unset


def environment(prefix, base=None):
    env = dict(os.environ if base is None else base)
    settings, unset = read_environment_file()
    env.update(settings, WINEPREFIX=str(prefix))
    for name in unset:
        env.pop(name, None)
    return env


def is_ready(prefix):
    return (pathlib.Path(prefix) / READY).exists()


def end_server(prefix, env=None):
    """Ends the prefix's wineserver and every Windows program of it."""
    subprocess.run(["wineserver", "-k"], env=env or environment(prefix), check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def copy(template, prefix):
    shutil.copytree(template, prefix, symlinks=True)

