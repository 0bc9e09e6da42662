#!/usr/bin/env python3
"""Benchmark, not a test: what the launcher's window costs while nobody
touches it, as a share of one core, without a GPU under Xvfb.

    python3 tests/bench/idle_bench.py [--runs 3] [--settle 8] [--seconds 20]

The whole program is measured: the UI process and every process of its
session (the web and network processes), their user and system time read
from /proc over `--seconds`, after `--settle` seconds for the page to load
and its entrances to end. The X server's own time is shown beside it (not
part of the program). Each case has its own Xvfb with openbox, the window
shown and focused and the pointer outside it:

  library       signed in (a session saved beforehand through qv-host), the
                first game installed, so the hero's button says play
  sign-in       a new user on the sign-in screen
  minimised     signed in, the window minimised
  library-still, sign-in-still
                the same with GTK's animations off (the page then sees
                reduced motion): the floor that the endless decorations
                stand on
  library-moving, sign-in-moving
                the same with the endless decorations kept moving
                (--decorations-moving), as the launcher draws them where a
                GPU is found

The cases take turns, each run shifted by one, so a drift in the machine's
load falls on all of them; compare medians. Prints min/median/max per case.
Needs Xvfb, openbox and xdotool (scripts/setup) and a test build.
"""

import argparse
import json
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
SCREEN = (1920, 1080)
sys.path.insert(0, str(HERE))

import startup_bench  # noqa: E402  (its Xvfb, private environment and /proc scans)

CASES = ["library", "sign-in", "minimised", "library-still", "sign-in-still", "library-moving", "sign-in-moving"]
TICK = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    """User plus system time of one process, in clock ticks."""
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def session_ticks(sid):
    ticks = {}
    for pid in startup_bench.session_members(sid):
        try:
            ticks[pid] = cpu_ticks(pid)
        except OSError:
            pass
    return ticks


def share_of_core(before, after, seconds):
    """Time used between two readings by the processes alive at the second
    (one started in between counts from zero), per second of wall time."""
    used = sum(t - before.get(pid, 0) for pid, t in after.items())
    return used / TICK / seconds


class Standin:
    def __init__(self, folder):
        self.proc = subprocess.Popen([sys.executable, str(ROOT / "tests" / "standin" / "server.py"),
                                      "--certs", str(folder / "certs"), "--stdin-ends"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.info = json.loads(self.proc.stdout.readline())

    def launcher_args(self):
        i = self.info
        return ["--api-base=" + i["api_base"], "--ca-file=" + i["ca_file"], "--picture-host=" + i["picture_host"]]

    def end(self):
        self.proc.stdin.close()
        self.proc.wait(20)


def sign_in_through_host(home, standin):
    """Leaves a saved session in `home`: the host runs the same sign-in the
    page does and keeps the session the server answers with."""
    env = startup_bench.private_env(home, "")
    request = {"id": 1, "cmd": "qv_api", "args": {"path": "/qv/login",
                                                  "body": {"identifier": "demo", "password": "demo1234"}}}
    out = subprocess.run([str(startup_bench.bin_dir() / "qv-host"), *standin.launcher_args()], env=env,
                         input=json.dumps(request) + "\n", capture_output=True, text=True, timeout=60).stdout
    answer = json.loads(out.splitlines()[0])
    if not answer.get("ok", {}).get("success"):
        raise RuntimeError("the stand-in refused the sign-in: " + out)


def install_a_game(home):
    """Makes the first game of the stand-in's library installed and up to
    date, so the hero's action button says play (and pulses)."""
    env = startup_bench.private_env(home, "")
    folder = home / "games" / "QV Racer"
    folder.mkdir(parents=True)
    (folder / "QVRacer.exe").write_bytes(b"")
    key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QV Racer"
    for name, data in (("DisplayVersion", "99.0.0"), ("InstallLocation", str(folder))):
        subprocess.run([str(startup_bench.bin_dir() / "qv-reg"), "add", key, "/v", name, "/d", data, "/f"],
                       env=env, check=True, capture_output=True)


def turn_animations_off(home):
    env = startup_bench.private_env(home, "")
    gtk = pathlib.Path(env["XDG_CONFIG_HOME"]) / "gtk-3.0"
    gtk.mkdir(parents=True, exist_ok=True)
    (gtk / "settings.ini").write_text("[Settings]\ngtk-enable-animations=false\n")


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout.split()


def window_of(env, limit=60.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        found = xdotool(env, "search", "--onlyvisible", "--name", "^QV-GAME$")
        if found:
            return found[0]
        time.sleep(0.2)
    raise RuntimeError("no window titled QV-GAME")


def one_case(case, work, standin, session_home, settle, seconds):
    home = work / "home"
    if case in ("library", "minimised", "library-still", "library-moving"):
        shutil.copytree(session_home, home, symlinks=True)
    else:
        home.mkdir(parents=True)
    if case.endswith("-still"):
        turn_animations_off(home)
    xvfb, display = startup_bench.start_xvfb(SCREEN)
    wm = launcher = None
    try:
        env = startup_bench.private_env(home, display)
        wm = subprocess.Popen(["openbox"], env=env, start_new_session=True,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        moving = ["--decorations-moving"] if case.endswith("-moving") else []
        launcher = subprocess.Popen([str(startup_bench.bin_dir() / "qv-game"), *standin.launcher_args(), *moving],
                                    env=env, start_new_session=True, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wid = window_of(env)
        xdotool(env, "windowactivate", "--sync", wid)
        xdotool(env, "mousemove", "5", "5")
        if case == "minimised":
            xdotool(env, "windowminimize", "--sync", wid)
        time.sleep(settle)
        before, x_before, start = session_ticks(launcher.pid), cpu_ticks(xvfb.pid), time.monotonic()
        time.sleep(seconds)
        after, x_after, wall = session_ticks(launcher.pid), cpu_ticks(xvfb.pid), time.monotonic() - start
        return share_of_core(before, after, wall), (x_after - x_before) / TICK / wall
    finally:
        for proc in (launcher, wm):
            if proc:
                startup_bench.end_session(proc, home)
        xvfb.kill()
        xvfb.wait()


def spread(values):
    v = sorted(100 * x for x in values)
    return f"min {v[0]:5.1f}  median {statistics.median(v):5.1f}  max {v[-1]:5.1f} %"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--settle", type=float, default=8.0, help="seconds from the window's showing to the reading")
    parser.add_argument("--seconds", type=float, default=20.0, help="length of the reading")
    parser.add_argument("--only", nargs="*", default=CASES, choices=CASES)
    args = parser.parse_args()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-idle-bench-"))
    standin = Standin(folder)
    try:
        session_home = folder / "session-home"
        session_home.mkdir()
        sign_in_through_host(session_home, standin)
        install_a_game(session_home)
        results = {c: {"program": [], "x": []} for c in args.only}
        for run in range(args.runs):
            shift = run % len(args.only)
            for case in args.only[shift:] + args.only[:shift]:
                work = folder / f"{case}-{run}"
                program, x = one_case(case, work, standin, session_home, args.settle, args.seconds)
                shutil.rmtree(work, ignore_errors=True)
                results[case]["program"].append(program)
                results[case]["x"].append(x)
                print(f"run {run + 1} {case:14s} program {100 * program:5.1f} %  X server {100 * x:5.1f} %"
                      f"  (load {os.getloadavg()[0]:.1f})", flush=True)
        print()
        for case in args.only:
            print(f"{case:14s} program  {spread(results[case]['program'])}")
            print(f"{'':14s} X server {spread(results[case]['x'])}")
    finally:
        standin.end()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
