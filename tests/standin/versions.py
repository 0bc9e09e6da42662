"""The launcher's version as the build sets it (the project's VERSION in the
top CMakeLists.txt, which the build compiles in), and the versions the tests
and the stand-in's launcher update count from it, so a new version of the
launcher changes one line."""

import pathlib
import re

_TOP = pathlib.Path(__file__).resolve().parents[2] / "CMakeLists.txt"
BUILD_VERSION = re.search(r"^project\(\S+ VERSION ([0-9.]+)", _TOP.read_text(), re.M).group(1)


def later_patch(steps=1):
    """The build's version with its last number `steps` higher."""
    head, _, last = BUILD_VERSION.rpartition(".")
    return f"{head}.{int(last) + steps}"


# The release the stand-in offers as the launcher's update.
OFFERED_VERSION = later_patch()
