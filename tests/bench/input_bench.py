#!/usr/bin/env python3
"""Benchmark, not a test: from the X server's input to the screen, in the
launcher's window beside a bare WebKitGTK window showing the same page
(tests/bench/bare_webview.cpp, the page over loopback HTTP with its preview
back end), both driven by WebKitWebDriver so both pages get the same field
and scrolling box above their sign-in screen:

  key to paint   one key, to the first grab that shows its letter
  8 keys         eight keys at 50 a second, to the grab that shows the last
  wheel click    one wheel step, to the end of its scrolling
  wheel burst    30 wheel steps in 0.3 s, to the end of their scrolling

    python3 tests/bench/input_bench.py [--runs 3] [--reps 5]

Input goes in through XTEST from this process, on a clock it shares with
the screen grabs (a small part of the screen, polled without pause); "the
end" is the last grab that differs before the part stays the same for a
second. Each case is measured at rest and on a busy page (its thread busy
40 ms of every 50, as the window tests make it), the decorations still in
both windows. Each run starts both programs afresh on a fresh Xvfb with
openbox, taking turns; prints min/median/max per program and the ratio of
the medians, qv-game over bare. Needs a test build (qv-game --automation),
Xvfb, openbox, WebKitWebDriver and the WebKitGTK headers.
"""

import argparse
import ctypes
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
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(ROOT / "tests" / "window"))

import window_rig  # noqa: E402  (its helpers' build, Xvfb, private environment, page server, the stand-in)

import input_pages  # noqa: E402  (the busy page and the field and box above the page)
import window_harness  # noqa: E402  (the WebDriver client)
from harness import wait_until  # noqa: E402
from turns import spread  # noqa: E402

CASES = ["key to paint", "8 keys", "wheel click", "wheel burst"]
QUIET = 1.0  # seconds without a change that end a measurement
SCREEN = (1920, 1080)


class X:
    """The screen's pixels (through the window tests' reader) and XTEST's
    keyboard, pointer and wheel."""

    def __init__(self, display):
        self.pixels = window_harness.WindowPixels(display)
        self.x11, self.dpy = self.pixels.x11, self.pixels.dpy
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def grab(self, x, y, width, height):
        """The raw pixels of a part of the screen, to compare."""
        image = self.x11.XGetImage(self.dpy, self.root, x, y, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise RuntimeError("cannot read the screen")
        xi = image.contents
        try:
            return ctypes.string_at(xi.data, xi.bytes_per_line * height)
        finally:
            xi.destroy_image(ctypes.addressof(xi))

    def key(self, name):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x11.XFlush(self.dpy)

    def wheel_down(self):
        self.xtst.XTestFakeButtonEvent(self.dpy, 5, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 5, 0, 0)
        self.x11.XFlush(self.dpy)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x11.XFlush(self.dpy)

    def close(self):
        self.pixels.close()


def input_to_screen(x, region, sends, limit=20.0):
    """Sends `sends` ((seconds after the start, action)) while polling
    `region` of the screen; answers the seconds from the start to the first
    and to the last grab that differed, once it has stayed the same for
    QUIET seconds (None, None when it never changed)."""
    before = x.grab(*region)
    start = time.monotonic()
    first = last = None
    pending = list(sends)
    while True:
        now = time.monotonic() - start
        while pending and pending[0][0] <= now:
            pending.pop(0)[1]()
        at = time.monotonic() - start
        shown = x.grab(*region)
        if shown != before:
            before, last = shown, at
            first = first if first is not None else at
        if not pending and (now - (last if last is not None else 0) > QUIET or now > limit):
            return first, last


class Session:
    """One program on a fresh Xvfb with openbox, driven by WebKitWebDriver,
    its sign-in screen under the field and box of the window tests."""

    def __init__(self, name, command, work):
        self.work = work
        self.xvfb, display = window_rig.start_xvfb(SCREEN)
        self.env = window_rig.private_env(work, display)
        self.procs = [subprocess.Popen(["openbox", "--sm-disable"], env=self.env, start_new_session=True,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
        port = window_harness.free_port()
        self.procs.append(subprocess.Popen(["WebKitWebDriver", "--host=127.0.0.1", "--port=%d" % port],
                                           env=self.env, start_new_session=True, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL))
        self.wd = window_harness.WebDriver(port)
        wait_until("WebKitWebDriver", self.wd.is_up)
        self.wd.start(command[0], command[1:])
        wd = self.wd
        wait_until("the sign-in form", lambda: wd.run(
            "const f = document.getElementById('fLogin');"
            "return document.readyState === 'complete' && !!f && !f.hidden && f.getClientRects().length > 0"), 60)
        self.x = X(display)
        wid = self.xdotool("search", "--onlyvisible", "--name" if name == "qv-game" else "--classname",
                           "^QV-GAME$" if name == "qv-game" else "bare_webview")[0]
        self.xdotool("windowactivate", "--sync", wid)
        wait_until("the page's focus", lambda: wd.run("return document.hasFocus()"))
        info = subprocess.run(["xwininfo", "-id", wid], env=self.env, capture_output=True, text=True).stdout
        self.origin = tuple(int(line.split(":")[1]) for line in info.splitlines()
                            if line.strip().startswith(("Absolute upper-left X", "Absolute upper-left Y")))
        wd.run("document.documentElement.dataset.decorations = 'still'; return null")
        wd.run(input_pages.FIXTURE)
        wd.run("document.getElementById('qvField').style.caretColor = 'transparent'; return null")

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              check=True).stdout.split()

    def region(self, css):
        left, top, width, height = self.wd.run(
            "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height]", css)
        return (self.origin[0] + int(left) + 2, self.origin[1] + int(top) + 2, int(width) - 4, int(height) - 4)

    def measure(self, case, busy):
        """Seconds from the first input of `case` to what it measures."""
        wd, x = self.wd, self.x
        wd.run(input_pages.SLOW_PAGE if busy else input_pages.QUIET_PAGE)
        if case.startswith("wheel"):
            wd.run("document.getElementById('qvScroll').scrollTop = 0; return null")
            watched = self.region("#qvScroll")
            x.move(watched[0] + watched[2] // 2, watched[1] + watched[3] // 2)
            steps = 1 if case == "wheel click" else input_pages.WHEEL_BURST
            sends = [(i * 0.01, x.wheel_down) for i in range(steps)]
        else:
            wd.run("const f = document.getElementById('qvField'); f.value = ''; f.focus(); return null")
            watched = self.region("#qvField")
            x.move(watched[0] + watched[2] + 40, watched[1])
            keys = 1 if case == "key to paint" else 8
            sends = [(i * 0.02, lambda k="abcdefgh"[i]: x.key(k)) for i in range(keys)]
        input_to_screen(x, watched, [], limit=QUIET)  # the set-up's own drawing ends
        first, last = input_to_screen(x, watched, sends)
        return first if case == "key to paint" else last

    def end(self):
        self.x.close()
        self.wd.end()
        for p in reversed(self.procs):
            window_rig.end_session(p, self.work)
        self.xvfb.kill()
        self.xvfb.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--reps", type=int, default=5, help="measurements of each case per program and run")
    args = parser.parse_args()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-input-bench-"))
    server = window_rig.serve_page()
    standin = window_rig.Standin(folder)
    try:
        helpers = folder / "helpers"
        helpers.mkdir()
        window_rig.build_helpers(helpers)
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        commands = {
            "qv-game": [str(window_rig.bin_dir() / "qv-game"), "--automation", *standin.launcher_args()],
            "bare": [str(helpers / "bare_webview"), "--automation", url, "1280", "760"],
        }
        names = list(commands)
        keys = [(case, busy) for busy in (False, True) for case in CASES]
        results = {n: {k: [] for k in keys} for n in names}
        for run in range(args.runs):
            for name in names[run % 2:] + names[:run % 2]:
                work = folder / f"{name}-{run}"
                session = Session(name, commands[name], work)
                try:
                    for _ in range(args.reps):
                        for key in keys:
                            value = session.measure(*key)
                            if value is not None:
                                results[name][key].append(value)
                finally:
                    session.end()
                    shutil.rmtree(work, ignore_errors=True)
                print(f"run {run + 1} {name} done (load {os.getloadavg()[0]:.1f})", flush=True)
        print()
        for case, busy in keys:
            label = f"{case}{' (busy)' if busy else ''}"
            for name in names:
                print(f"{label:22s} {name:8s} {spread(results[name][(case, busy)], ' ms', 1000, 0)}")
            q, b = results["qv-game"][(case, busy)], results["bare"][(case, busy)]
            if q and b:
                print(f"{'':22s} qv-game / bare: {statistics.median(q) / statistics.median(b):.2f}")
    finally:
        standin.end()
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
