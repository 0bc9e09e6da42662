#!/usr/bin/env python3
"""Typing into the real window with the X server's own keys (xdotool), as a
player does, while the page's endless decorations run: every key typed
before a click reaches the field it was typed into, and the click comes
after them.

The page is made slow on purpose (its thread busy most of each frame, as on
a loaded machine without a GPU), so key presses queue up in the window
while the pointer's press and release arrive.

    test_typing.py <qv-game>
"""
import json
import ssl
import subprocess
import time
import urllib.request

import window_harness
from window_harness import wait_until

# Keeps the page's thread busy for 40 ms of every 50 ms.
SLOW_PAGE = ("if (!window.__slow) window.__slow = setInterval(() => {"
             " const end = performance.now() + 40; while (performance.now() < end); }, 50); return null")
KEYS_PER_SECOND = 10
CLICK_AFTER_LAST_KEY = 0.4


class TypedSignIn(window_harness.WindowTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.start_window_manager()  # it gives the window the keyboard
        # Without a GPU the launcher would keep the decorations still.
        cls.launcher_args = [*cls.launcher_args, "--decorations-moving"]
        cls.tls = ssl.create_default_context(cafile=cls.standin_info["ca_file"])

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def sign_in_requests(self):
        with urllib.request.urlopen(self.standin_info["base"] + "/__control/requests", context=self.tls,
                                    timeout=30) as r:
            return [(q["json"]["identifier"], q["json"]["password"]) for q in json.loads(r.read())
                    if q["method"] == "POST" and q["path"].endswith("/qv/login")]

    def click_at(self, css):
        """A press and release of the X server's pointer on the element's centre."""
        left, top, width, height = self.wd.run(
            "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height]", css)
        # Relative to the window itself: the window manager's frame moves it.
        wid, _ = self.x_window()
        self.xdotool("mousemove", "--window", wid, "--sync", str(int(left + width / 2)), str(int(top + height / 2)))
        self.xdotool("click", "1")

    def type_keys(self, text):
        self.xdotool("type", "--delay", str(1000 // KEYS_PER_SECOND), text)

    # Without the shell keeping its input in order this receives, e.g.,
    # ('de', 'mowrongp') for ('demo', 'wrongpwab'): the web view sends keys
    # and pointer events through two queues of its own, so on a busy page a
    # click overtakes keys still queued.
    def test_keys_typed_before_a_click_reach_their_field(self):
        self.start_launcher()
        wd = self.wd
        wait_until("the sign-in form", lambda: wd.run(
            "const f = document.getElementById('fLogin'); return !f.hidden && f.getClientRects().length > 0"
            " && document.querySelectorAll('#authCovers .cover').length > 0"))
        wid, _ = self.x_window()
        self.xdotool("windowactivate", "--sync", wid)
        wait_until("the page's focus", lambda: wd.run("return document.hasFocus()"))
        running = wd.run("return document.getAnimations().filter((a) => a.playState === 'running'"
                         " && a.effect.getComputedTiming().iterations === Infinity).map((a) => a.animationName)")
        self.assertIn("drift", running, "the sign-in cover's drift must run during this test")
        wd.run(SLOW_PAGE)

        cases = [
            # identifier, password: each field reached by a click, the form sent by a click
            ("demo", "wrongpwab"),
            ("demo@qv.test", "abcdefgh"),
        ]
        for identifier, password in cases:
            with self.subTest(identifier=identifier, password=password):
                before = len(self.sign_in_requests())
                wait_until("the sign-in button", lambda: wd.run(
                    "return !document.querySelector('#fLogin button[type=submit]').disabled"))
                wd.run("const f = document.getElementById('fLogin');"
                       "f.elements.identifier.value = ''; f.elements.password.value = ''; return null")
                self.click_at("#fLogin [name=identifier]")
                self.type_keys(identifier)
                time.sleep(1 / KEYS_PER_SECOND)
                self.click_at("#fLogin [name=password]")
                self.type_keys(password)
                time.sleep(CLICK_AFTER_LAST_KEY)
                self.click_at("#fLogin button[type=submit]")
                try:
                    wait_until("the sign-in request", lambda: self.sign_in_requests()[before:], limit=20)
                except AssertionError:
                    pass  # a field left empty keeps the form from being sent: the fields tell
                fields = wd.run("const f = document.getElementById('fLogin');"
                                "return [f.elements.identifier.value, f.elements.password.value]")
                self.assertEqual(self.sign_in_requests()[before:], [(identifier, password)],
                                 "the fields hold %r" % (fields,))


if __name__ == "__main__":
    window_harness.main()
