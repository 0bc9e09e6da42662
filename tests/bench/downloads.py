"""What the verified download benchmarks share: their peer (curl, then
minisign), the line of each run and their report."""

import pathlib
import subprocess
import time

from turns import load, ratio_of_medians, seconds_of, spread


def curl_then_minisign(ca_file, url, public_key, signature_file, out):
    """The peer of a verified download: seconds for `curl -o` of `url`, then
    `minisign -V` of the file with the key and the signature file."""
    start = time.monotonic()
    subprocess.run(["curl", "-sS", "--cacert", str(ca_file), "-o", str(out), url], check=True)
    subprocess.run(["minisign", "-V", "-q", "-p", str(public_key), "-x", str(signature_file), "-m", str(out)],
                   check=True)
    took = time.monotonic() - start
    pathlib.Path(out).unlink()
    return took


def show_run(run, name, took, note):
    print(f"run {run + 1}: {name:15s} {took:.2f} s  {note}", flush=True)


def report(results, load_before, peaks, limit_mib, ours, peer):
    """min/median/max of each side and of qv-host's peaks, the ratio of the
    medians of `ours` over `peer`, and the load before and now."""
    print()
    for name in results:
        print(f"{name:15s} {spread(seconds_of(results, name), ' s', digits=2)}")
    print(f"qv-host peak    {spread(peaks, ' MiB', digits=0)} (limit {limit_mib:.0f} MiB)")
    print(f"ratio of medians ({ours} / {peer}): {ratio_of_medians(results, ours, peer):.2f}  "
          f"(goal: at most 1.0 at a load of about 5); load {load_before}, then {load()}")
