"""What a benchmark reads of a running process from /proc."""

import os
import pathlib


def cpu_ticks(pid):
    """User plus system time of one process, in clock ticks."""
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def cpu_seconds(pid):
    """User and system time of a running process."""
    return cpu_ticks(pid) / os.sysconf("SC_CLK_TCK")


def memory_kib(pid, field):
    """A line of /proc/<pid>/status in KiB ("VmHWM": the peak resident
    memory, "VmRSS": now); 0 once the process is gone."""
    try:
        lines = pathlib.Path(f"/proc/{pid}/status").read_text().splitlines()
    except OSError:
        return 0
    for line in lines:
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


def processes_where(test):
    """The processes for which `test(pid)` holds; one that ends while it is
    looked at is left out."""
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            if test(int(entry)):
                found.append(int(entry))
        except OSError:
            pass
    return found


def session_members(sid):
    return processes_where(lambda pid: os.getsid(pid) == sid)


def tree_memory_kib(sid):
    """Total PSS and private memory of every process of the session."""
    pss = private = 0
    for pid in session_members(sid):
        try:
            text = pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text()
        except OSError:
            continue
        for line in text.splitlines():
            name, _, rest = line.partition(":")
            if name == "Pss":
                pss += int(rest.split()[0])
            elif name in ("Private_Clean", "Private_Dirty"):
                private += int(rest.split()[0])
    return pss, private
