#!/usr/bin/env python3
"""A confirmation in the real window, with the X server's own keys (xdotool)
under a window manager: opened by Enter on the side bar's sign-out button, it
takes the focus at once (its Cancel), Tab and Shift+Tab go round inside it
and never reach the page behind, and Escape gives the focus back to the
button that opened it.

    test_keyboard.py <qv-game>
"""
import subprocess

import window_harness
from window_harness import wait_until

# Every element that takes the focus, in order, named by its answer (a
# dialog's buttons) or its class, and whether it lies inside the dialog.
RECORD_FOCUS = ("window.__focus = []; document.addEventListener('focusin', (e) => window.__focus.push("
                "[e.target.getAttribute('data-answer') || e.target.className || e.target.id,"
                " !!e.target.closest('#modalBox')]), true); return null")


class Keyboard(window_harness.WindowTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.start_window_manager()  # it gives the window the keyboard

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True)

    def focus_moves(self, count):
        """The first `count` focus moves since the recording began, once there are that many."""
        return wait_until("%d focus moves" % count,
                          lambda: (lambda f: f[:count] if len(f) >= count else None)(self.wd.run("return window.__focus")))

    def test_a_confirmation_takes_the_focus_and_gives_it_back(self):
        wd = self.wd
        self.start_launcher()
        wid, _ = self.x_window()
        self.xdotool("windowactivate", "--sync", wid)
        wait_until("the page's focus", lambda: wd.run("return document.hasFocus()"))
        wait_until("the sign-in form", lambda: wd.run("return !document.getElementById('fLogin').hidden"))
        wd.run("const f = document.getElementById('fLogin'); f.elements.identifier.value = 'demo';"
               " f.elements.password.value = 'demo1234'; f.requestSubmit(); return null")
        wait_until("the app", lambda: wd.run("return !document.getElementById('app').hidden"))
        wd.run("document.querySelector('.side-logout').focus(); return null")
        wd.run(RECORD_FOCUS)

        keys = ["Return", "Tab", "Tab", "Tab", "shift+Tab", "shift+Tab", "Escape"]
        want = [["no", True], ["yes", True], ["no", True], ["yes", True], ["no", True], ["yes", True],
                ["side-logout", False]]
        for key in keys:
            self.xdotool("key", key)
        self.assertEqual(self.focus_moves(len(want)), want)
        wait_until("the confirmation to close", lambda: wd.run("return document.getElementById('modal').hidden"))
        self.assertEqual(wd.run("return document.activeElement.className"), "side-logout")
        self.assertFalse(wd.run("return document.getElementById('app').hidden"), "still signed in")


if __name__ == "__main__":
    window_harness.main()
