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
  discord-wait  a new user's Discord sign-in waiting for the browser (a click
                on its button; the desktop's browser is a stand-in that only
                records the address): the dialog's spinner and badge ring
  toast         signed in, a new error toast every 5 s (its sound, entrance,
                glide of the one above and exit included)
  viewer, viewer-update
                the picture viewer on the first game's first gallery
                picture, without and with a launcher update offered (the
                update card above the viewer with its ring)
  guide         the first game's setup guides (offline their video is an
                empty frame)
  account, account-dialog
                the account view, and over it the TikTok name dialog (its
                field's caret blinking)
  user-menu     the user menu open
  library-clicked
                the library after one click (on its side-bar button, which
                plays a sound): the UI sounds' audio context exists
  covered       signed in, another window in front covering the launcher's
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

The cases from discord-wait to library-clicked are set up through
WebKitWebDriver (a test build's --automation), which starts the launcher
and clicks as a user would; the driver itself is not counted. Each state is
checked, and a state not reached ends the bench: through the stand-in's
record of requests (the update's manifest read, a LIVE list load on the
click, the launcher's own heartbeat for the running game, the Discord
sign-in's start) and, for the driven cases, by asking the page before and
after the reading whether the state still holds.
What one animation costs is the difference of two states' medians: update
beside library (the update card's ring), live beside library (the LIVE
badge and icon), live-view beside live (the rings), game-running beside
library (the running dot and the LIVE badge, without the play button's
glow), library-moving beside library (the hero's drift and the glow).

The cases take turns, each run shifted by one, so a drift in the machine's
load falls on all of them; compare medians. Prints min/median/max per case
and the load (one minute's average) at its readings, each median against
the goal of at most 15 % of one core at rest, beside the bare web view.
Needs Xvfb, openbox, xdotool and WebKitWebDriver (scripts/setup) and a test
build.
"""

import argparse
import json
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
SCREEN = (1920, 1080)
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(ROOT / "tests" / "window"))

import window_rig  # noqa: E402  (Xvfb, the private environment, the helpers, the stand-in)

import window_harness  # noqa: E402  (the WebDriver client)
from fake_browser import browser_env  # noqa: E402  (a default browser that only records)
from harness import wait_until  # noqa: E402
from proc_readings import cpu_ticks, session_members  # noqa: E402
from turns import spread  # noqa: E402

GOAL = 0.15  # of one core, in every state the window can be left in

# The cases set up through WebKitWebDriver: the steps that reach the state
# ("click" a selector as a user does, "press" it from the page's script, wait
# "until" an expression holds, "run" a script) and the expression that says
# the state still holds.
shown = "!document.getElementById('{}').hidden".format
LIBRARY = ("until", shown("app") + " && !!document.querySelector('.gl-item')")
# Pressed from the page's script: the update card may lie over the tab and the tiles.
VIEWER = [("press", '[data-gt="gallery"]'), ("until", "!!document.querySelector('.gx-item')"),
          ("press", ".gx-item"), ("until", shown("lightbox"))]
CARD = shown("updCard") + " && !document.getElementById('updCard').classList.contains('leaving')"
DIALOG = "!!document.querySelector('#modal:not([hidden]) {}')".format
TOAST_EVERY_5_S = ("const text = arguments[0], show = () => toast(text, 'err');"
                   "show(); setInterval(show, 5000);")
DRIVEN = {
    "discord-wait": ([("until", shown("auth")), ("click", ".js-discord-login"), ("until", DIALOG(".dc-orb"))],
                     DIALOG(".dc-orb")),
    "toast": ([LIBRARY, ("run", TOAST_EVERY_5_S)], "!!document.querySelector('#toasts .toast.err')"),
    "viewer": ([LIBRARY, *VIEWER], shown("lightbox")),
    "viewer-update": ([LIBRARY, ("until", CARD), *VIEWER], shown("lightbox") + " && " + CARD),
    "guide": ([LIBRARY, ("click", '[data-gt="guides"]'), ("until", "!!document.querySelector('.gd-item')")],
              shown("gtGuides")),
    "account": ([LIBRARY, ("click", '.side-nav button[data-view="account"]'), ("until", shown("vAccount"))],
                shown("vAccount")),
    "account-dialog": ([LIBRARY, ("click", '.side-nav button[data-view="account"]'), ("until", shown("vAccount")),
                        ("click", "#setTiktok"), ("until", DIALOG("input[name=tiktok]"))], DIALOG("input[name=tiktok]")),
    "user-menu": ([LIBRARY, ("click", "#userChip"), ("until", shown("userMenu"))], shown("userMenu")),
    "library-clicked": ([LIBRARY, ("click", '.side-nav button[data-view="library"]')], shown("vLibrary")),
}
ERROR_TOAST = "เข้าสู่ระบบด้วย Discord ไม่สำเร็จ"

CASES = ["library", "sign-in", "minimised", "update", "live", "live-view", "game-running", *DRIVEN, "covered",
         "library-still", "sign-in-still", "library-moving", "sign-in-moving", "bare"]
SIGNED_IN = ("library", "minimised", "update", "live", "live-view", "game-running", "library-still", "library-moving",
             "covered", *(c for c in DRIVEN if c != "discord-wait"))
UPDATE_OFFERED = ("update", "viewer-update")
LIVE_CASES = ("live", "live-view", "game-running")
GAME_ID, GAME_FOLDER, GAME_EXE = "qv-racer", "QV Racer", "QVRacer.exe"
TICK = os.sysconf("SC_CLK_TCK")


def session_ticks(sid, leave_out=()):
    ticks = {}
    for pid in session_members(sid):
        if pid in leave_out:
            continue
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


def through_host(home, standin, path, body):
    """One post of the page's, made by the host with the session saved in `home`."""
    env = window_rig.private_env(home, "")
    request = {"id": 1, "cmd": "qv_api", "args": {"path": path, "body": body}}
    out = subprocess.run([str(window_rig.bin_dir() / "qv-host"), *standin.launcher_args()], env=env,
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
    env = window_rig.private_env(home, "")
    folder = games / GAME_FOLDER
    folder.mkdir(parents=True)
    shutil.copy(test_game(), folder / GAME_EXE)
    key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + GAME_FOLDER
    for name, data in (("DisplayVersion", "99.0.0"), ("InstallLocation", str(folder))):
        subprocess.run([str(window_rig.bin_dir() / "qv-reg"), "add", key, "/v", name, "/d", data, "/f"],
                       env=env, check=True, capture_output=True)


def test_game():
    found = window_rig.bin_dir().parent / "tests" / "games" / "qv-test-game"
    if not found.exists():
        raise RuntimeError(f"no {found}: build the target qv-test-game")
    return found


def turn_animations_off(home):
    env = window_rig.private_env(home, "")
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


def start_driven(env, args):
    """WebKitWebDriver, in a session of its own, and through it the launcher
    (a test build, --automation): the driver, its client and the launcher's pid."""
    port = window_harness.free_port()
    driver = subprocess.Popen(["WebKitWebDriver", "--host=127.0.0.1", f"--port={port}"], env=env,
                              start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wd = window_harness.WebDriver(port)
    wait_until("WebKitWebDriver", wd.is_up, limit=60)
    wd.start(str(window_rig.bin_dir() / "qv-game"), ["--automation", *args])
    pid = wait_until("the launcher under the driver", lambda: next(
        (p for p in session_members(driver.pid) if program_name(p) == "qv-game"), None), limit=60)
    return driver, wd, pid


def program_name(pid):
    try:
        return pathlib.Path(os.readlink(f"/proc/{pid}/exe")).name
    except OSError:
        return ""


# Every entrance and exit is over: a click during one could press a button
# that moves away before its release.
SETTLED = ("document.getAnimations().every((a) => a.playState !== 'running'"
           " || a.effect.getComputedTiming().iterations === Infinity)")


def drive(wd, case, steps):
    for kind, what in steps:
        if kind == "click":
            wait_until(f"{case}: the page still before a click on {what}", lambda: wd.run("return " + SETTLED), limit=60)
            found = wd.s("POST", "/element", {"using": "css selector", "value": what})
            wd.s("POST", f"/element/{next(iter(found.values()))}/click", {})
        elif kind == "press":
            wd.run("document.querySelector(arguments[0]).click()", what)
        elif kind == "run":
            wd.run(what, ERROR_TOAST)
        else:
            wait_until(f"{case}: {what}", lambda: wd.run("return " + what), limit=60)


def cover_window(env, helpers):
    """Another window in front, as large as the screen: the launcher's is covered."""
    cover = subprocess.Popen([str(helpers / "bare_webview"), "about:blank", str(SCREEN[0]), str(SCREEN[1])], env=env,
                             start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wid = window_of(env, cover.pid)
    xdotool(env, "windowmove", "--sync", wid, "0", "0")
    xdotool(env, "windowactivate", "--sync", wid)
    return cover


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
    xvfb, display = window_rig.start_xvfb(SCREEN)
    wm = program = game = cover = driver = wd = None
    try:
        env = window_rig.private_env(home, display)
        if case == "discord-wait":
            # Its private data folders hide the system's: GTK still needs the settings schemas.
            env = dict(browser_env(env, work / "browser"), QV_BROWSER_RECORD=str(work / "opened.jsonl"),
                       GSETTINGS_SCHEMA_DIR="/usr/share/glib-2.0/schemas")
        wm = subprocess.Popen(["openbox"], env=env, start_new_session=True,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if case == "game-running":
            folder = games / GAME_FOLDER
            game = subprocess.Popen([str(folder / GAME_EXE)], cwd=folder, env=env, start_new_session=True,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        args = standin.launcher_args()
        if case.endswith("-moving"):
            args.append("--decorations-moving")
        if case in UPDATE_OFFERED:
            args.append(standin.updater_arg())
        if case == "discord-wait":
            args.append(f"--discord-login-prefix={standin.info['base']}/discord/")
        mark = len(standin.requests())
        leave_out = ()
        if case in DRIVEN:
            driver, wd, pid = start_driven(env, args)
            session, leave_out = driver.pid, (driver.pid,)
        else:
            command = ([str(helpers / "bare_webview"), "about:blank", "1280", "760"] if case == "bare"
                       else [str(window_rig.bin_dir() / "qv-game"), *args])
            program = subprocess.Popen(command, env=env, start_new_session=True, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            session = pid = program.pid
        wid = window_of(env, pid)
        xdotool(env, "windowactivate", "--sync", wid)
        xdotool(env, "mousemove", "5", "5")
        if case == "minimised":
            xdotool(env, "windowminimize", "--sync", wid)
        if case == "live-view":
            open_live_view(env, wid, standin, mark)
        if case in DRIVEN:
            steps, holds = DRIVEN[case]
            drive(wd, case, steps)
            xdotool(env, "mousemove", "5", "5")
        if case == "covered":
            cover = cover_window(env, helpers)
        time.sleep(settle)
        before, x_before, start = session_ticks(session, leave_out), cpu_ticks(xvfb.pid), time.monotonic()
        time.sleep(seconds)
        after, x_after, wall = session_ticks(session, leave_out), cpu_ticks(xvfb.pid), time.monotonic() - start
        if case in DRIVEN and not wd.run("return " + holds):
            toasts = wd.run("return document.getElementById('toasts').textContent")
            raise RuntimeError(f"{case}: the state did not hold through the reading ({holds}); toasts: {toasts!r}")
        if case in UPDATE_OFFERED and not requests_since(standin, mark, "GET", "/files/QV-GAME/updater.json"):
            raise RuntimeError(f"{case}: the launcher never read the update's manifest")
        if case == "discord-wait" and not requests_since(standin, mark, "POST", "/api/qv/discord/login/start"):
            raise RuntimeError("discord-wait: the launcher never started the Discord sign-in")
        if case == "game-running" and not [r for r in requests_since(standin, mark, "POST", "/api/qv/live/beat")
                                           if (r.get("json") or {}).get("game") == GAME_ID]:
            raise RuntimeError("game-running: the launcher never reported the game running")
        return share_of_core(before, after, wall), (x_after - x_before) / TICK / wall
    finally:
        if wd:
            wd.end()
        for proc in (program, driver, game, cover, wm):
            if proc:
                window_rig.end_session(proc, home)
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
    standin = window_rig.Standin(folder)
    try:
        helpers = folder / "helpers"
        helpers.mkdir()
        if {"bare", "covered"} & set(args.only):
            window_rig.build_helpers(helpers)
        session_home, games = folder / "session-home", folder / "games"
        session_home.mkdir()
        sign_in_through_host(session_home, standin)
        install_a_game(session_home, games)
        results = {c: {"program": [], "x": [], "load": []} for c in args.only}
        for run in range(args.runs):
            shift = run % len(args.only)
            for case in args.only[shift:] + args.only[:shift]:
                work = folder / f"{case}-{run}"
                program, x = one_case(case, work, standin, session_home, games, helpers, args.settle, args.seconds)
                shutil.rmtree(work, ignore_errors=True)
                results[case]["program"].append(program)
                results[case]["x"].append(x)
                results[case]["load"].append(os.getloadavg()[0])
                print(f"run {run + 1} {case:15s} program {100 * program:5.1f} %  X server {100 * x:5.1f} %"
                      f"  (load {results[case]['load'][-1]:.1f})", flush=True)
        print()
        floor = statistics.median(results["bare"]["program"]) if "bare" in results else None
        for case in args.only:
            median = statistics.median(results[case]["program"])
            above = ""
            if floor is not None and case != "bare":
                above = f"  ({100 * (median - floor):+5.1f} beside bare)"
            goal = "within" if median <= GOAL else "OVER"
            print(f"{case:15s} program  {spread(results[case]['program'], ' %', 100, 1)}{above}"
                  f"  {goal} the {100 * GOAL:.0f} % goal  (load {spread(results[case]['load'], '', 1, 1)})")
            print(f"{'':15s} X server {spread(results[case]['x'], ' %', 100, 1)}")
    finally:
        standin.end()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
