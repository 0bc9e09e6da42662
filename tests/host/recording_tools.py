"""Stand-ins for the desktop's programs (gdbus, xdg-open) that record how
they were started, one JSON line per start, in the file named by
$QV_TOOL_RECORD. A tool exits with the status in $QV_<TOOL>_EXIT (default 0),
so a test can make the file manager's interface fail."""
import json
import os
import pathlib
import stat
import time

SCRIPT = """#!/usr/bin/env python3
import json, os, sys
with open(os.environ["QV_TOOL_RECORD"], "a") as out:
    out.write(json.dumps({"tool": %(tool)r, "argv": sys.argv[1:]}) + "\\n")
sys.exit(int(os.environ.get(%(var)r, "0")))
"""


def install(folder, tools=("gdbus", "xdg-open")):
    """Writes the tools into `folder` and returns the record file's path."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for tool in tools:
        path = folder / tool
        var = "QV_" + tool.upper().replace("-", "_") + "_EXIT"
        path.write_text(SCRIPT % {"tool": tool, "var": var})
        path.chmod(path.stat().st_mode | stat.S_IXUSR)
    return folder / "record.jsonl"


def read(record, count, limit=30.0):
    """The first `count` recorded starts; waits for them, since the launcher
    never waits for the programs it starts. Fewer when they never come."""
    deadline = time.monotonic() + limit
    while True:
        lines = record.read_text().splitlines() if record.exists() else []
        if len(lines) >= count or time.monotonic() > deadline:
            return [json.loads(line) for line in lines]
        time.sleep(0.05)
