"""What the benchmarks beside curl share: the two take turns, the first of
each pair alternating, and each measure gives (seconds, CPU seconds or
None) for one run."""

import os
import pathlib
import statistics


def cpu_seconds(pid):
    """User and system time of a running process, from /proc."""
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def load():
    return " ".join(pathlib.Path("/proc/loadavg").read_text().split()[:3])


def take_turns(runs, measures, show):
    """{name: [(seconds, cpu), ...]} of `runs` runs of each of `measures`
    ({name: measure(run)}), in turns; `show(run, name, seconds, cpu)` prints
    each as it comes."""
    results = {name: [] for name in measures}
    for run in range(runs):
        order = list(measures.items())
        if run % 2:
            order.reverse()
        for name, measure in order:
            took, cpu = measure(run)
            results[name].append((took, cpu))
            show(run, name, took, cpu)
    return results


def ratio_of_medians(results, ours, theirs):
    return statistics.median(v[0] for v in results[ours]) / statistics.median(v[0] for v in results[theirs])
