#!/usr/bin/env python3
"""Benchmark, not a test: one `game_local` through qv-host against the Linux
registry stand-in's store of many keys, at two sizes, to show how the time
grows with the store. The peer is the same command on a store a tenth the
size, measured in the same run, the two taking turns.

    python3 tests/bench/registry_bench.py [--keys 216000] [--runs 5]

Prints min/median/max seconds of each size and the ratio of the medians
divided by ten: about 1 when reading the store is linear in its keys, and
far above it when some step grows with their square (the store of 216,000
keys, about 10 MB, once took 38 times as long as its tenth).
"""

import argparse
import json
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "host"))

from harness import bin_dir, private_env  # noqa: E402

UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo"


def text_data(text):
    return (text + "\0").encode("utf-16-le").hex()


def write_store(folder, keys):
    """Keys of every size of name, and the one game the command looks up."""
    store = [{"path": f"Software\\Maker{i % 97}\\Key{i}", "values": []} for i in range(keys)]
    store.append({"path": UNINSTALL, "values": [
        {"name": "DisplayVersion", "type": 1, "data": text_data("1.0")},
        {"name": "InstallLocation", "type": 1, "data": text_data(str(folder / "demo"))}]})
    folder.mkdir(parents=True)
    (folder / "HKCU.json").write_text(json.dumps({"keys": store}))


def one_run(env):
    request = json.dumps({"id": 1, "cmd": "game_local", "args": {"productName": "Demo"}}) + "\n"
    start = time.perf_counter()
    done = subprocess.run([str(bin_dir() / "qv-host")], input=request, capture_output=True, text=True,
                          env=env, check=True)
    took = time.perf_counter() - start
    answer = json.loads(done.stdout.splitlines()[0])
    if answer.get("ok", {}).get("version") != "1.0":
        sys.exit(f"game_local did not read the store: {answer}")
    return took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--keys", type=int, default=216000)
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="qv-registry-bench-") as temp:
        root = pathlib.Path(temp)
        sizes = {"tenth": options.keys // 10, "whole": options.keys}
        envs = {}
        for name, keys in sizes.items():
            folder = root / name
            write_store(folder, keys)
            envs[name] = dict(private_env(root / (name + "-home")), QV_REGISTRY_DIR=str(folder))
            print(f"{name}: {keys} keys, {(folder / 'HKCU.json').stat().st_size / 1e6:.1f} MB")
        times = {name: [] for name in sizes}
        for run in range(options.runs + 1):  # the first round warms the caches and is not counted
            order = list(sizes) if run % 2 == 0 else list(reversed(sizes))
            for name in order:
                took = one_run(envs[name])
                if run > 0:
                    times[name].append(took)
        for name, runs in times.items():
            print(f"{name}: min {min(runs):.3f} s, median {statistics.median(runs):.3f} s, max {max(runs):.3f} s")
        growth = statistics.median(times["whole"]) / statistics.median(times["tenth"]) / 10
        print(f"time per key, whole against tenth: {growth:.2f}")


if __name__ == "__main__":
    main()
