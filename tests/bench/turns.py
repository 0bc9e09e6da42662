"""How a benchmark compares with its peer: the two take turns, the first of
each round alternating, so neither always meets a warm or a cold machine;
the medians are compared; and the machine's load is shown beside them."""

import pathlib
import statistics


def load():
    """The machine's load over 1, 5 and 15 minutes, as /proc/loadavg gives it."""
    return " ".join(pathlib.Path("/proc/loadavg").read_text().split()[:3])


def take_turns(runs, sides, show):
    """{name: [answer, ...]} of `runs` runs of each of `sides` ({name:
    measure(run)}, run counting from 0; each answer a tuple whose first
    item is seconds), in turns; `show(run, name, *answer)` prints each as
    it comes."""
    results = {name: [] for name in sides}
    for run in range(runs):
        order = list(sides.items())
        if run % 2:
            order.reverse()
        for name, measure in order:
            answer = measure(run)
            results[name].append(answer)
            show(run, name, *answer)
    return results


def seconds_of(results, name):
    return [answer[0] for answer in results[name]]


def ratio_of_medians(results, ours, theirs):
    return statistics.median(seconds_of(results, ours)) / statistics.median(seconds_of(results, theirs))


def spread(values, unit="", scale=1.0, digits=3):
    if not values:
        return "no value"
    v = sorted(x * scale for x in values)
    return f"min {v[0]:.{digits}f}  median {statistics.median(v):.{digits}f}  max {v[-1]:.{digits}f}{unit}"
