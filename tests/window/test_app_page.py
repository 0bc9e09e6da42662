#!/usr/bin/env python3
"""The window shows the app's page and nothing else, whatever an embedded
frame, the web view's own menu or its web process does; driven with the X
server's own pointer and keys (xdotool) under Xvfb with a window manager.

- A hostile frame (as a guide's video frame is: another origin, embedded by
  the page) acts after a real click inside it: it sends the top frame to
  about:, data:, blob:, file:, javascript:, https: and the app's other
  files, opens windows, posts a form to the top, goes back in history. The
  page stays, with its state; only a link the user clicked and a window the
  user asked for reach the default browser.
- A right click on the page, a link, an image and inside the frame shows no
  menu: the next key reaches the page; a text field keeps its edit items
  (cut, copy, paste), and they work.
- The web process ends: the window loads the app's page again.

    test_app_page.py <qv-game>
"""
import os
import signal
import subprocess
import urllib.parse

import window_harness
from window_harness import BUILD_VERSION, DRAG_POINT, WINDOW, WindowPixels, launcher_pids, wait_until

# A frame of another origin, filling its box: on the user's click it runs
# ACT; it tells its parent when it is ready, when it acted and which keys it
# got. When ACT is a link target, a link to that target covers the frame.
FRAME = """<!doctype html><html><body style="margin:0;background:#246">
<a id="link" target="TARGET" href="https://example.test/frame-link"
   style="display:block;width:100vw;height:100vh;color:#fff">link</a>
<script>
const says = (what) => parent.postMessage(what, '*');
const link = document.getElementById('link');
if (!LINK) link.removeAttribute('href');
document.addEventListener('keydown', (e) => says('key ' + e.key));
document.addEventListener('click', (e) => {
  if (!LINK) { e.preventDefault(); ACT; }
  says('acted');
});
ON_LOAD;
says('ready');
</script></body></html>"""

# What the frame does, and what the default browser is then given.
FRAME_CASES = [
    ("top.location = 'about:blank'", []),
    ("top.location = 'about:srcdoc'", []),
    ("top.location = 'data:text/html,<p>gone</p>'", []),
    ("top.location = URL.createObjectURL(new Blob(['<p>gone</p>'], {type: 'text/html'}))", []),
    ("top.location = 'qv://app/app.js'", []),
    ("top.location = 'qv://app/index.html'", []),
    ("top.location = 'file:///etc/hostname'", []),
    ("top.location = 'javascript:document.body.textContent = \"gone\"'", []),
    ("top.location = 'https://example.test/frame-script'", []),
    ("history.go(-1)", []),
    ("window.open('about:blank')", []),
    ("window.open('https://example.test/frame-window')", []),
    ("const f = document.createElement('form'); f.method = 'post'; f.target = '_top';"
     " f.action = 'https://example.test/frame-form'; document.body.appendChild(f); f.submit()", []),
    ("_top", ["https://example.test/frame-link"]),
    ("_blank", ["https://example.test/frame-link"]),
]

# A link the frame clicks by script as it loads, with no click of the user.
SCRIPT_CLICK = ("const a = document.createElement('a'); a.href = 'https://example.test/frame-unasked';"
                " document.body.appendChild(a); a.click()")

PAGE_ALIVE = ("return [location.href, window.__alive || null, document.readyState,"
              " typeof __SHELL__ === 'object']")


class AppPageOnly(window_harness.WindowTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.start_window_manager()  # it gives the window the keyboard

    def setUp(self):
        self.start_launcher()
        self.wid, _ = self.x_window()
        self.xdotool("windowactivate", "--sync", self.wid)
        wait_until("the page's focus", lambda: self.wd.run("return document.hasFocus()"))
        # Gone when anything replaces the page's document.
        self.wd.run("window.__alive = 'yes'; window.__said = [];"
                    "window.addEventListener('message', (e) => window.__said.push(String(e.data)));"
                    "window.__keys = []; document.addEventListener('keydown', (e) => window.__keys.push(e.key), true)")

    def tearDown(self):
        self.wd.end()
        for pid in launcher_pids(self.home):
            os.kill(pid, signal.SIGKILL)
        wait_until("the launcher to end", lambda: not launcher_pids(self.home))

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True)

    def click(self, x, y, button=1):
        """The X server's pointer pressed and released at (x, y) of the window."""
        self.xdotool("mousemove", "--window", self.wid, "--sync", int(x), int(y))
        self.xdotool("click", button)

    def centre(self, css):
        r = self.wd.run("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                        "return [r.left + r.width / 2, r.top + r.height / 2]", css)
        return r[0], r[1]

    def add(self, html):
        """Puts `html` above everything else in the page, at 100, 100."""
        self.wd.run("const box = document.createElement('div'); box.className = 'qv-test';"
                    "box.style = 'position:fixed;left:100px;top:100px;z-index:2147483647';"
                    "box.innerHTML = arguments[0]; document.body.appendChild(box)", html)

    def add_frame(self, act, on_load=""):
        self.wd.run("window.__said = []")
        link = act in ("_top", "_blank")
        page = (FRAME.replace("TARGET", act if link else "_top").replace("LINK", "true" if link else "false").replace("ACT", act)
                .replace("ON_LOAD", on_load))
        self.add('<iframe style="width:400px;height:300px;border:0" src="data:text/html,%s"></iframe>'
                 % urllib.parse.quote(page))
        wait_until("the frame", lambda: "ready" in self.wd.run("return window.__said"))

    def remove_added(self):
        self.wd.run("for (const e of document.querySelectorAll('.qv-test')) e.remove()")

    def settle(self):
        """The shell has decided whatever the page or a frame asked before:
        its messages are taken in order, and the driver waits for a load
        under way before it runs a script."""
        self.assertEqual(self.wd.run_async("__SHELL__.core.invoke('app_version', {})"), {"ok": BUILD_VERSION})

    def assert_page_alive(self, what):
        self.assertEqual(self.wd.run(PAGE_ALIVE), ["qv://app/index.html", "yes", "complete", True], what)

    def test_a_frame_never_takes_the_window_from_the_page(self):
        opened_before = self.opened()
        for act, opened in FRAME_CASES:
            with self.subTest(act=act):
                before = self.opened()
                self.add_frame(act)
                self.click(300, 250)
                wait_until("the frame to act", lambda: "acted" in (self.wd.run("return window.__said") or []))
                self.settle()
                self.assert_page_alive(act)
                if opened:
                    wait_until("the default browser", lambda: len(self.opened()) > len(before))
                self.remove_added()
        with self.subTest("a link the frame clicks itself, unasked"):
            self.add_frame("null", on_load=SCRIPT_CLICK)
            self.settle()
            self.assert_page_alive("script click")
            self.remove_added()
        with self.subTest("the default browser got what the user clicked or asked for, nothing else"):
            want = sorted(u for _, urls in FRAME_CASES for u in urls)
            self.settle()
            self.assertEqual(sorted(self.opened()[len(opened_before):]), want)
        with self.subTest("the page still calls the shell, and its frames still load"):
            self.add_frame("null")
            self.remove_added()
            self.assertEqual(self.wd.run_async("__SHELL__.core.invoke('app_version', {})"), {"ok": BUILD_VERSION})

    def test_a_right_click_shows_no_navigation_menu(self):
        wd = self.wd
        opened_before = self.opened()
        self.add('<a id="tLink" href="https://example.test/menu-link" style="display:block;padding:20px;'
                 'background:#fff">a link</a>')
        drag_point = wd.run(DRAG_POINT)
        self.assertIsNotNone(drag_point)

        def right_click_then_key(point, key, seen):
            before = len(seen())
            self.click(*point, button=3)
            self.xdotool("key", key)
            # With a menu open the key would go to the menu (R: Reload, O:
            # Open Link, I: Open Image in New Window, ...), not to the page.
            wait_until("the key after the right click", lambda: len(seen()) > before)
            self.assertEqual(seen()[-1], key)

        page_keys = lambda: wd.run("return window.__keys")  # noqa: E731
        cases = [
            ("the page", drag_point, "r"),
            ("a link", self.centre("#tLink"), "o"),
            ("an image", self.centre("#titlebar img"), "i"),
            ("the page again", drag_point, "b"),
        ]
        for what, point, key in cases:
            with self.subTest(what):
                right_click_then_key(point, key, page_keys)
                self.settle()
                self.assert_page_alive(what)
        with self.subTest("inside an embedded frame"):
            self.add_frame("null")
            frame_keys = lambda: [s[4:] for s in wd.run("return window.__said") if s.startswith("key ")]  # noqa: E731
            right_click_then_key((300, 250), "r", frame_keys)
            self.settle()
            self.assert_page_alive("frame")
            self.remove_added()
        self.assertEqual(self.opened(), opened_before)

    def test_text_keeps_its_edit_items(self):
        wd = self.wd
        self.add('<input id="tField" value="cut me" style="font-size:20px">')
        with self.subTest("Cut and paste in a text field"):
            self.click(*self.centre("#tField"))
            wd.run("document.getElementById('tField').select()")
            self.click(*self.centre("#tField"), button=3)
            self.xdotool("key", "t")  # Cu_t
            wait_until("the cut", lambda: wd.run("return document.getElementById('tField').value") == "")
            self.xdotool("key", "ctrl+v")
            wait_until("the paste", lambda: wd.run("return document.getElementById('tField').value") == "cut me")
        self.assert_page_alive("edit items")

    def colours(self):
        """How many colours the window shows: one or two when it is empty."""
        pixels = WindowPixels(self.env["DISPLAY"])
        try:
            _, _, rows = pixels.grab(self.wid, 0, 0, *WINDOW)
        finally:
            pixels.close()
        return len({p for row in rows[::8] for p in row[::8]})

    def test_the_page_comes_back_when_its_web_process_ends(self):
        (pid,) = launcher_pids(self.home)
        old = self.web_processes_of(pid)
        self.assertTrue(old)
        self.assertGreater(self.colours(), 20)
        # The driver's session ends with the page's process; the window is
        # watched from outside.
        for p in old:
            os.kill(p, signal.SIGKILL)
        wait_until("a new web process", lambda: self.web_processes_of(pid) - old)
        wait_until("the page drawn again", lambda: self.colours() > 20)
        self.assertEqual(self.x_window_id_or_none(), self.wid)
        self.assertEqual(launcher_pids(self.home), [pid])

if __name__ == "__main__":
    window_harness.main()
