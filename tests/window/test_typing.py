#!/usr/bin/env python3
"""The player's keys, clicks and wheel in the real window, given with the X
server's own input (xdotool), while the page's endless decorations run:
every key typed before a click reaches the field it was typed into and the
click comes after them; fast capitals and a Thai Shift letter arrive whole;
a double or triple click selects as the web view does; every wheel step
scrolls once, a burst and steps past the end of a box alike.

The page is made slow on purpose where a case says busy (its thread busy
most of each frame, as on a loaded machine without a GPU), so input queues
up in the window.

    test_typing.py <qv-game>
"""
import json
import ssl
import subprocess
import time
import urllib.request

import window_harness
from window_harness import wait_until

from input_pages import FIXTURE, QUIET_PAGE, SLOW_PAGE, WHEEL_BURST, WORD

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

    def type_keys(self, text, per_second=KEYS_PER_SECOND):
        self.xdotool("type", "--delay", str(1000 // per_second), text)

    def on_sign_in_screen(self):
        """Starts the launcher once for the suite and waits for its sign-in
        screen, the decorations running and the window holding the keyboard."""
        wd = self.wd
        if not getattr(type(self), "started", False):
            self.start_launcher()
            type(self).started = True
        wait_until("the sign-in form", lambda: wd.run(
            "const f = document.getElementById('fLogin'); return !f.hidden && f.getClientRects().length > 0"
            " && document.querySelectorAll('#authCovers .cover').length > 0"))
        wid, _ = self.x_window()
        self.xdotool("windowactivate", "--sync", wid)
        wait_until("the page's focus", lambda: wd.run("return document.hasFocus()"))
        running = wd.run("return document.getAnimations().filter((a) => a.playState === 'running'"
                         " && a.effect.getComputedTiming().iterations === Infinity).map((a) => a.animationName)")
        self.assertIn("drift", running, "the sign-in cover's drift must run during this test")

    def with_fixture(self, busy):
        self.on_sign_in_screen()
        self.wd.run(FIXTURE)
        self.wd.run(SLOW_PAGE if busy else QUIET_PAGE)

    def point_at(self, css, text_before=None):
        """Moves the X pointer onto the element's centre, or onto the middle
        of the first `text_before[1]` after `text_before[0]` in its text."""
        left, top, width, height, at = self.wd.run(
            "const e = document.querySelector(arguments[0]), r = e.getBoundingClientRect(), s = getComputedStyle(e);"
            "if (!arguments[1]) return [r.left, r.top, r.width, r.height, null];"
            "const c = document.createElement('canvas').getContext('2d'); c.font = s.font;"
            "const [all, word] = arguments[1], from = all.indexOf(word);"
            "const x = parseFloat(s.borderLeftWidth) + parseFloat(s.paddingLeft)"
            "  + c.measureText(all.slice(0, from)).width + c.measureText(word).width / 2;"
            "return [r.left, r.top, r.width, r.height, x]", css, text_before)
        x = left + (at if at is not None else width / 2)
        wid, _ = self.x_window()
        self.xdotool("mousemove", "--window", wid, "--sync", str(int(x)), str(int(top + height / 2)))

    def typed_into_field(self, text, per_second):
        """What the fixture's field holds once `text` has been typed into it."""
        wd = self.wd
        wd.run("document.getElementById('qvField').value = ''; return null")
        self.click_at("#qvField")
        wait_until("the field's focus", lambda: wd.run("return document.activeElement.id === 'qvField'"))
        self.type_keys(text, per_second)
        try:
            wait_until("the whole text", lambda: wd.run("return document.getElementById('qvField').value")
                       == text, limit=30)
        except AssertionError:
            pass  # a key lost on the way: the comparison shows which
        return wd.run("return document.getElementById('qvField').value")

    def keyboard_layout(self, layout):
        subprocess.run(["setxkbmap", "-display", self.env["DISPLAY"], "-layout", layout], check=True)

    # Without the shell keeping its input in order this receives, e.g.,
    # ('de', 'mowrongp') for ('demo', 'wrongpwab'): the web view sends keys
    # and pointer events through two queues of its own, so on a busy page a
    # click overtakes keys still queued.
    def test_keys_typed_before_a_click_reach_their_field(self):
        self.on_sign_in_screen()
        wd = self.wd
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

    # The view hands each key the page leaves alone (Shift among them) back
    # to the toolkit. A shell that holds a handed-back Shift as a new key
    # leaves the view's hand-back waiting, and the view then hands on the
    # next real key in its place: "Password-ith-Caps!2024", "he uick row ox".
    def test_capitals_typed_fast_on_a_busy_page_arrive_whole(self):
        self.with_fixture(busy=True)
        for text, per_second in [("Password-With-Caps!2024", 10),
                                 ("The Quick Brown Fox Jumps Over The Lazy Dog", 16)]:
            with self.subTest(text=text, per_second=per_second):
                self.assertEqual(self.typed_into_field(text, per_second), text)

    # The X server's Thai keymap, so that xdotool finds each letter on a key
    # of its own (its own remapping of missing letters garbles Thai); ษ and ศ
    # are Shift letters there.
    def test_thai_shift_letters_typed_on_a_busy_page_arrive(self):
        self.with_fixture(busy=True)
        self.keyboard_layout("th")
        self.addCleanup(self.keyboard_layout, "us")
        for text, per_second in [("ภาษาไทย ศึกษา ภาษาไทย ศึกษา", 10),
                                 ("ศึกษาภาษาไทย ษ ศ ษ ศ ภาษาไทย ศึกษาภาษาไทย", 16)]:
            with self.subTest(text=text, per_second=per_second):
                self.assertEqual(self.typed_into_field(text, per_second), text)

    # GDK follows the second press of a double click with a double press,
    # and the view drops that second press. Held, and given to the view once
    # the double press has gone by, it reaches the page as a third click.
    def test_a_double_or_triple_click_selects_as_the_web_view_does(self):
        wd = self.wd
        all_text, word = WORD
        cases = [
            # busy, clicks, the click count of each press the page gets, the selection
            (False, 2, [1, 2], word),
            (True, 2, [1, 2], word),
            (True, 3, [1, 2, 3], all_text),
        ]
        for busy, clicks, presses, selected in cases:
            with self.subTest(busy=busy, clicks=clicks):
                self.with_fixture(busy)
                wd.run("const f = document.getElementById('qvField'); f.value = arguments[0]; f.blur(); return null",
                       all_text)
                # A click on the box beside the field first, so the clicks
                # below are counted from one, whatever went before.
                boxed = wd.run("return window.__got.boxReleases")
                self.point_at("#qvBeside")
                self.xdotool("click", "1")
                wait_until("the click beside the field", lambda: wd.run("return window.__got.boxReleases") > boxed)
                wd.run("window.__got.presses = []; window.__got.releases = 0; return null")
                self.point_at("#qvField", WORD)
                self.xdotool("click", "--repeat", str(clicks), "--delay", "80", "1")
                wait_until("the page's releases", lambda: wd.run("return window.__got.releases") >= clicks)
                got = wd.run("const f = document.getElementById('qvField');"
                             "return [window.__got.presses, f.value.slice(f.selectionStart, f.selectionEnd)]")
                self.assertEqual(got, [presses, selected])

    # The view hands a wheel step that scrolls nothing (at the end of the
    # box) back to the toolkit, as it does a key. Held as a new step, it
    # leaves the view's hand-back waiting, which then takes the next real
    # step: a step back up is lost.
    def test_every_wheel_step_scrolls_once(self):
        wd = self.wd
        self.with_fixture(busy=False)
        self.point_at("#qvScroll")
        box = "document.getElementById('qvScroll')"
        wd.run(box + ".scrollTop = 0; return null")
        self.xdotool("click", "5")
        readings = []

        def settled():
            readings.append(wd.run("return " + box + ".scrollTop"))
            return readings[-1] > 0 and len(set(readings[-5:])) == 1 and len(readings) >= 5

        wait_until("one step's scrolling to end", settled)
        step = readings[-1]
        bottom = wd.run(box + ".scrollTop = " + box + ".scrollHeight; return " + box + ".scrollTop")
        cases = [
            # from, the wheel's clicks (X buttons 5 down, 4 up), where the box ends
            ("the top", [(5, WHEEL_BURST)], WHEEL_BURST * step),
            ("the end", [(5, 10), (4, 5)], bottom - 5 * step),
        ]
        for busy in (False, True):
            for start, clicks, want in cases:
                with self.subTest(busy=busy, start=start, clicks=clicks):
                    self.with_fixture(busy)
                    wd.run(box + ".scrollTop = arguments[0]; return null", 0 if start == "the top" else bottom)
                    for button, count in clicks:
                        self.xdotool("click", "--repeat", str(count), "--delay", "10", str(button))
                    try:
                        wait_until("the box at %d" % want, lambda: wd.run("return " + box + ".scrollTop") == want,
                                   limit=20)
                    except AssertionError:
                        pass  # a step lost or doubled: the comparison shows it
                    self.assertEqual(wd.run("return " + box + ".scrollTop"), want)

if __name__ == "__main__":
    window_harness.main()
