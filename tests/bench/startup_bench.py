#!/usr/bin/env python3
"""Benchmark, not a test: exec -> first painted page, and memory 10 s after
start, of the launcher's window beside two peers showing the same page:

  qv-game   build/bin/qv-game (the page from its embedded files)
  bare      the plainest WebKitGTK window, drawing as qv-game's does
            (tests/bench/bare_webview.cpp)
  chromium  chromium --app (the page over loopback HTTP, like bare)

    python3 tests/bench/startup_bench.py [--runs 5] [--settle 10]

Each run has a fresh Xvfb and a fresh profile; the three programs take turns
(qv-game, bare, chromium, then the next round shifted by one), so a drift in
the machine's load falls on all of them. "First painted page" is the same
for all three: the first screen grab that shows the page's logo
(tests/bench/screen_probe.c). Memory is the whole process tree (every
process of the program's session): total PSS and private bytes from
/proc/<pid>/smaps_rollup. Prints min/median/max of each and the ratios of
the medians. Needs gcc and g++, Xvfb, chromium and the WebKitGTK and X11
headers.
"""

import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
SCREEN = (1280, 800)

from proc_readings import tree_memory_kib  # noqa: E402
from turns import spread  # noqa: E402
from window_rig import bin_dir, build_helpers, end_session, private_env, serve_page, start_xvfb  # noqa: E402


def commands(helpers, url, profile):
    chromium = ["chromium", f"--app={url}", f"--user-data-dir={profile}", "--no-first-run",
                "--no-default-browser-check", "--window-position=0,0", "--window-size=1280,760",
                "--disable-features=Translate", "--password-store=basic"]
    if os.geteuid() == 0:
        chromium.append("--no-sandbox")
    return {
        "qv-game": [str(bin_dir() / "qv-game")],
        "bare": [str(helpers / "bare_webview"), url, "1280", "760"],
        "chromium": chromium,
    }


def one_run(name, helpers, url, folder, settle):
    xvfb, display = start_xvfb(SCREEN)
    try:
        env = private_env(folder, display)
        probe = subprocess.Popen([str(helpers / "screen_probe"), "30"], env=env, stdout=subprocess.PIPE, text=True)
        assert probe.stdout.readline().strip() == "ready"
        command = commands(helpers, url, folder / "profile")[name]
        start = time.monotonic()
        proc = subprocess.Popen(command, env=env, start_new_session=True,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        line = probe.stdout.readline().split()
        probe.wait()
        painted = float(line[1]) - start if line and line[0] == "painted" else None
        time.sleep(max(0.0, start + settle - time.monotonic()))
        pss, private = tree_memory_kib(proc.pid)
        end_session(proc, folder)
        return painted, pss, private
    finally:
        xvfb.kill()
        xvfb.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=10.0, help="seconds from start to the memory reading")
    parser.add_argument("--only", nargs="*", default=["qv-game", "bare", "chromium"])
    args = parser.parse_args()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-startup-bench-"))
    server = serve_page()
    try:
        helpers = folder / "helpers"
        helpers.mkdir()
        build_helpers(helpers)
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        names = args.only
        results = {n: {"paint": [], "pss": [], "private": [], "missed": 0} for n in names}
        for run in range(args.runs):
            order = names[run % len(names):] + names[:run % len(names)]
            for name in order:
                work = folder / f"{name}-{run}"
                painted, pss, private = one_run(name, helpers, url, work, args.settle)
                shutil.rmtree(work, ignore_errors=True)
                r = results[name]
                if painted is None:
                    r["missed"] += 1
                else:
                    r["paint"].append(painted)
                r["pss"].append(pss)
                r["private"].append(private)
                shown = f"{painted:.3f} s" if painted is not None else "no logo"
                print(f"run {run + 1} {name:9s} paint {shown}  pss {pss / 1024:.0f} MiB  "
                      f"private {private / 1024:.0f} MiB", flush=True)
        print()
        for name in names:
            r = results[name]
            print(f"{name:9s} paint   {spread(r['paint'], ' s')}" + (f"  ({r['missed']} without logo)" if r["missed"] else ""))
            print(f"{'':9s} pss     {spread(r['pss'], ' MiB', 1 / 1024, 0)}")
            print(f"{'':9s} private {spread(r['private'], ' MiB', 1 / 1024, 0)}")
        if "qv-game" in names:
            base = results["qv-game"]
            for peer in names:
                if peer == "qv-game" or not results[peer]["paint"] or not base["paint"]:
                    continue
                p = results[peer]
                print(f"qv-game / {peer}: paint {statistics.median(base['paint']) / statistics.median(p['paint']):.2f}  "
                      f"pss {statistics.median(base['pss']) / statistics.median(p['pss']):.2f}  "
                      f"private {statistics.median(base['private']) / statistics.median(p['private']):.2f}")
    finally:
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
