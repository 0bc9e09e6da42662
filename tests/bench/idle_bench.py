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
  update        signed in with a launcher update offered: the update card
                open (its ring), as the stand-in's manifest offers it
  live          signed in while a member is live (a heartbeat posted through
                qv-host just before): the LIVE button's badge and icon
  live-view     the same with the LIVE view open (a click on its button):
                the cards' turning rings
  game-running  signed in while the installed game runs (the tests' stand-in
                game) and the window keeps the focus: the card's running
                dot, the heartbeat, and the member live as in live
  library-still, sign-in-still
                the same with GTK's animations off (the page then sees
                reduced motion): the floor that the endless decorations
                stand on
  library-moving, sign-in-moving
                the same with the endless decorations kept moving
                (--decorations-moving), as the launcher draws them where a
                GPU is found
  bare          the bare web view (tests/bench/bare_webview.cpp, drawing as
                qv-game's does) on an empty page: the floor of any web view
                window at rest

Each state is checked through the stand-in's record of requests (the
update's manifest read, a LIVE list load on the click, the launcher's own
heartbeat for the running game); a state not reached ends the bench.
What one animation costs is the difference of two states' medians: update
beside library (the update card's ring), live beside library (the LIVE
badge and icon), live-view beside live (the rings), game-running beside
library (the running dot and the LIVE badge, without the play button's
glow), library-moving beside library (the hero's drift and the glow).

The cases take turns, each run shifted by one, so a drift in the machine's
load falls on all of them; compare medians. Prints min/median/max per case.
Needs Xvfb, openbox and xdotool (scripts/setup) and a test build.
"""

import argparse
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import ssl
import tempfile
import time
import urllib.request

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
SCREEN = (1920, 1080)
sys.path.insert(0, str(HERE))

import startup_bench  # noqa: E402  (its Xvfb, private environment and /proc scans)

CASES = ["library", "sign-in", "minimised", "update", "live", "live-view", "game-running",
         "library-still", "sign-in-still", "library-moving", "sign-in-moving", "bare"]
SIGNED_IN = ("library", "minimised", "update", "live", "live-view", "game-running", "library-still", "library-moving")
LIVE_CASES = ("live", "live-view", "game-running")
GAME_ID, GAME_FOLDER, GAME_EXE = "qv-racer", "QV Racer", "QVRacer.exe"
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

    def updater_arg(self):
        return "--updater-endpoint=" + self.info["base"] + "/files/QV-GAME/updater.json?v={{current_version}}"

    def requests(self):
        context = ssl.create_default_context(cafile=self.info["ca_file"])
        with urllib.request.urlopen(self.info["base"] + "/__control/requests", context=context, timeout=30) as r:
            return json.loads(r.read())

    def end(self):
        self.proc.stdin.close()
        self.proc.wait(20)


def through_host(home, standin, path, body):
    """One post of the page's, made by the host with the session saved in `home`."""
    env = startup_bench.private_env(home, "")
    request = {"id": 1, "cmd": "qv_api", "args": {"path": path, "body": body}}
    out = subprocess.run([str(startup_bench.bin_dir() / "qv-host"), *standin.launcher_args()], env=env,
                         input=json.dumps(request) + "\n", capture_output=True, text=True, timeout=60).stdout
    answer = json.loads(out.splitlines()[0]).get("ok") or {}
    if not answer.get("success"):
        raise RuntimeError(f"the stand-in refused {path}: {out}")
    return answer


def sign_in_through_host(home, standin):
    """Leaves a saved session in `home`: the host runs the same sign-in the
    page does and keeps the session the server answers with."""
    through_host(home, standin, "/qv/login", {"identifier": "demo", "password": "demo1234"})


def go_live(home, standin, live=True):
    """The signed-in member is live for the stand-in's next two minutes, or
    (`live` false) taken off the list, so the next case starts with nobody live."""
    answer = through_host(home, standin, "/qv/live/beat", {"game": GAME_ID if live else ""})
    if live and not answer.get("tracked"):
        raise RuntimeError("the stand-in did not track the heartbeat")


def install_a_game(home, games):
    """Makes the first game of the stand-in's library installed and up to
    date, so the hero's action button says play (and pulses). Its program
    is the tests' stand-in game, in a folder outside every case's home."""
    env = startup_bench.private_env(home, "")
    folder = games / GAME_FOLDER
    folder.mkdir(parents=True)
    shutil.copy(test_game(), folder / GAME_EXE)
    key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + GAME_FOLDER
    for name, data in (("DisplayVersion", "99.0.0"), ("InstallLocation", str(folder))):
        subprocess.run([str(startup_bench.bin_dir() / "qv-reg"), "add", key, "/v", name, "/d", data, "/f"],
                       env=env, check=True, capture_output=True)


def test_game():
    found = startup_bench.bin_dir().parent / "tests" / "games" / "qv-test-game"
    if not found.exists():
        raise RuntimeError(f"no {found}: build the target qv-test-game")
    return found


def turn_animations_off(home):
    env = startup_bench.private_env(home, "")
    gtk = pathlib.Path(env["XDG_CONFIG_HOME"]) / "gtk-3.0"
    gtk.mkdir(parents=True, exist_ok=True)
    (gtk / "settings.ini").write_text("[Settings]\ngtk-enable-animations=false\n")


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout.split()


def window_of(env, pid, limit=60.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        found = xdotool(env, "search", "--onlyvisible", "--pid", str(pid))
        if found:
            return found[0]
        time.sleep(0.2)
    raise RuntimeError(f"no window of process {pid}")


def requests_since(standin, mark, method, path):
    return [r for r in standin.requests()[mark:] if r["method"] == method and r["path"] == path]


def wait_for_request(standin, mark, method, path, what, limit=30.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if requests_since(standin, mark, method, path):
            return
        time.sleep(0.2)
    raise RuntimeError(f"{what}: the stand-in saw no {method} {path}")


# The LIVE button of the side bar, from the window's top left corner: the
# second of its buttons below the title bar (the side bar is 84 px wide).
LIVE_BUTTON = (40, 154)


def open_live_view(env, wid, standin, mark):
    wait_for_request(standin, mark, "POST", "/api/qv/live/list", "the app's first LIVE list")
    geometry = dict(line.split("=") for line in xdotool(env, "getwindowgeometry", "--shell", wid))
    clicked = len(standin.requests())
    xdotool(env, "mousemove", str(int(geometry["X"]) + LIVE_BUTTON[0]), str(int(geometry["Y"]) + LIVE_BUTTON[1]),
            "click", "1", "mousemove", "5", "5")
    # Opening the view loads the list at once.
    wait_for_request(standin, clicked, "POST", "/api/qv/live/list", "the LIVE view", limit=5.0)


def one_case(case, work, standin, session_home, games, helpers, settle, seconds):
    home = work / "home"
    if case in SIGNED_IN:
        shutil.copytree(session_home, home, symlinks=True)
    else:
        home.mkdir(parents=True)
    if case.endswith("-still"):
        turn_animations_off(home)
    if case in LIVE_CASES:
        go_live(home, standin)
    xvfb, display = startup_bench.start_xvfb(SCREEN)
    wm = program = game = None
    try:
        env = startup_bench.private_env(home, display)
        wm = subprocess.Popen(["openbox"], env=env, start_new_session=True,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if case == "game-running":
            folder = games / GAME_FOLDER
            game = subprocess.Popen([str(folder / GAME_EXE)], cwd=folder, env=env, start_new_session=True,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if case == "bare":
            command = [str(helpers / "bare_webview"), "about:blank", "1280", "760"]
        else:
            command = [str(startup_bench.bin_dir() / "qv-game"), *standin.launcher_args()]
            if case.endswith("-moving"):
                command.append("--decorations-moving")
            if case == "update":
                command.append(standin.updater_arg())
        mark = len(standin.requests())
        program = subprocess.Popen(command, env=env, start_new_session=True, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wid = window_of(env, program.pid)
        xdotool(env, "windowactivate", "--sync", wid)
        xdotool(env, "mousemove", "5", "5")
        if case == "minimised":
            xdotool(env, "windowminimize", "--sync", wid)
        if case == "live-view":
            open_live_view(env, wid, standin, mark)
        time.sleep(settle)
        before, x_before, start = session_ticks(program.pid), cpu_ticks(xvfb.pid), time.monotonic()
        time.sleep(seconds)
        after, x_after, wall = session_ticks(program.pid), cpu_ticks(xvfb.pid), time.monotonic() - start
        if case == "update" and not requests_since(standin, mark, "GET", "/files/QV-GAME/updater.json"):
            raise RuntimeError("update: the launcher never read the update's manifest")
        if case == "game-running" and not [r for r in requests_since(standin, mark, "POST", "/api/qv/live/beat")
                                           if (r.get("json") or {}).get("game") == GAME_ID]:
            raise RuntimeError("game-running: the launcher never reported the game running")
        return share_of_core(before, after, wall), (x_after - x_before) / TICK / wall
    finally:
        for proc in (program, game, wm):
            if proc:
                startup_bench.end_session(proc, home)
        xvfb.kill()
        xvfb.wait()
        if case in LIVE_CASES:
            go_live(home, standin, live=False)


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
        helpers = folder / "helpers"
        helpers.mkdir()
        if "bare" in args.only:
            startup_bench.build_helpers(helpers)
        session_home, games = folder / "session-home", folder / "games"
        session_home.mkdir()
        sign_in_through_host(session_home, standin)
        install_a_game(session_home, games)
        results = {c: {"program": [], "x": []} for c in args.only}
        for run in range(args.runs):
            shift = run % len(args.only)
            for case in args.only[shift:] + args.only[:shift]:
                work = folder / f"{case}-{run}"
                program, x = one_case(case, work, standin, session_home, games, helpers, args.settle, args.seconds)
                shutil.rmtree(work, ignore_errors=True)
                results[case]["program"].append(program)
                results[case]["x"].append(x)
                print(f"run {run + 1} {case:14s} program {100 * program:5.1f} %  X server {100 * x:5.1f} %"
                      f"  (load {os.getloadavg()[0]:.1f})", flush=True)
        print()
        floor = statistics.median(results["bare"]["program"]) if "bare" in results else None
        for case in args.only:
            above = ""
            if floor is not None and case != "bare":
                above = f"  ({100 * (statistics.median(results[case]['program']) - floor):+5.1f} beside bare)"
            print(f"{case:14s} program  {startup_bench.spread(results[case]['program'], ' %', 100, 1)}{above}")
            print(f"{'':14s} X server {startup_bench.spread(results[case]['x'], ' %', 100, 1)}")
    finally:
        standin.end()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
