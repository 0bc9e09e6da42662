#!/usr/bin/env python3
"""The page's title bar under a window manager, with the X server's own
pointer (xdotool): a double click on the drag area maximises the window and
a second one restores it, also when the web view counts its presses on as
the third and the fourth, a press and a move drag it (also when the move
comes before the page has seen the press), and the window buttons inside
the title bar act on single clicks.

    test_titlebar.py <qv-game>
"""
import os
import re
import subprocess
import time

import window_harness
from window_harness import DRAG_POINT, wait_until

DOUBLE_CLICK_MS = 8000


class TitleBar(window_harness.WindowTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # A long double-click time, as a player may set it: the double click
        # that restores comes well within it of the one that maximised, so the
        # web view counts its presses on as the third and the fourth.
        settings = os.path.join(cls.env["XDG_CONFIG_HOME"], "gtk-3.0")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-double-click-time = %d\n" % DOUBLE_CLICK_MS)
        cls.start_window_manager()

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True)

    def geometry(self):
        """The window's place on the screen and its size: x, y, width, height."""
        info = subprocess.run(["xwininfo", "-id", self.wid], env=self.env, capture_output=True, text=True).stdout
        return tuple(int(re.search(pattern + r":\s+(-?\d+)", info).group(1))
                     for pattern in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def maximized(self):
        return self.wd.run_async("__SHELL__.window.getCurrentWindow().isMaximized()")["ok"]

    def point_on(self, script, *args):
        point = self.wd.run(script, *args)
        self.assertIsNotNone(point)
        self.xdotool("mousemove", "--window", self.wid, "--sync", int(point[0]), int(point[1]))

    def test_double_click_maximises_and_a_press_and_move_drags(self):
        self.start_launcher()
        self.wid, _ = self.x_window()
        self.xdotool("windowactivate", "--sync", self.wid)
        wd = self.wd
        start = self.geometry()
        self.assertFalse(self.maximized())

        began = time.monotonic()
        for state, want in (("maximised", True), ("restored, its presses counted on as the third and the fourth", False)):
            with self.subTest("a double click on the drag area: " + state):
                self.point_on(DRAG_POINT)
                self.xdotool("click", "--repeat", 2, "--delay", 80, 1)
                late = time.monotonic() - began > DOUBLE_CLICK_MS / 1000
                wait_until("the window " + state, lambda: self.maximized() == want)
                if not want and late:
                    # It restored, but as a plain double click: the case named was not shown.
                    self.skipTest("the restoring double click came over %d s after the first, beyond the "
                                  "double-click time, so the web view counted it afresh" % (DOUBLE_CLICK_MS // 1000))
        with self.subTest("restored to its size and place"):
            wait_until("the size and place of before", lambda: self.geometry() == start)

        with self.subTest("a press and a move drag the window, the move before the page has seen the press"):
            self.point_on(DRAG_POINT)
            self.xdotool("mousedown", 1)
            try:
                for _ in range(10):
                    self.xdotool("mousemove_relative", "--sync", "--", -10, 5)
            finally:
                self.xdotool("mouseup", 1)
            moved = (start[0] - 100, start[1] + 50, start[2], start[3])
            wait_until("the window to follow the pointer", lambda: self.geometry() == moved)
            self.assertFalse(self.maximized())

        with self.subTest("the window buttons act on single clicks"):
            for state, want in (("maximised", True), ("restored", False)):
                self.point_on("const r = document.getElementById('winMax').getBoundingClientRect();"
                              "return [r.left + r.width / 2, r.top + r.height / 2]")
                self.xdotool("click", 1)
                wait_until("the window " + state + " by its button", lambda: self.maximized() == want)
            self.point_on("const r = document.getElementById('winClose').getBoundingClientRect();"
                          "return [r.left + r.width / 2, r.top + r.height / 2]")
            self.xdotool("click", 1)
            wait_until("the window to close", lambda: self.x_window_id_or_none() is None)


if __name__ == "__main__":
    window_harness.main()
