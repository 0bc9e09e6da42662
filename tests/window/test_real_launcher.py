#!/usr/bin/env python3
"""The real launcher window under Xvfb, driven through WebKitWebDriver.

Starts a private Xvfb and WebKitWebDriver, which starts the launcher with
--automation in a fresh HOME. Checks the window as the X server sees it, the
page served from the embedded files, calls and events through __SHELL__, web
storage that lasts into the next run, and that closing the window ends the
process. Every process it starts is ended before it exits.
"""
import os
import signal
import subprocess
import tempfile
import unittest

import window_harness
from window_harness import BUILD_VERSION, DRAG_POINT, SCREEN, WINDOW, launcher_pids, proc_stat, wait_until



class FakePointer:
    """The X server's own pointer, moved and pressed through XTEST, so the
    window sees real presses rather than WebDriver's synthetic ones."""

    def __init__(self, display):
        import ctypes
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise AssertionError("cannot open " + display)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x11.XFlush(self.dpy)

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if down else 0, 0)
        self.x11.XFlush(self.dpy)

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


class RealWindow(window_harness.WindowTestCase):
    def test_window_page_calls_events_storage_and_close(self):
        self.start_launcher()
        wd = self.wd

        with self.subTest("the window: undecorated, 1280x760, centred, 860x560 at least"):
            wid, (w, h, x, y) = self.x_window()
            self.assertEqual((w, h), WINDOW)
            self.assertEqual((x, y), ((SCREEN[0] - WINDOW[0]) // 2, (SCREEN[1] - WINDOW[1]) // 2))
            # Motif hints: flags bit 2 = decorations given, and they are none.
            hints = self.xprop(wid, "_MOTIF_WM_HINTS")
            self.assertRegex(hints, r"= 0x2, 0x0, 0x0")
            self.assertIn("minimum size: 860 by 560", self.xprop(wid, "WM_NORMAL_HINTS"))
            self.assertEqual(wd.run("return [window.innerWidth, window.innerHeight]"), list(WINDOW))
            self.assertIn("Icon (64 x 64)", self.xprop(wid, "_NET_WM_ICON"))

        with self.subTest("without a GPU the endless decorations are still, with one they move"):
            gpu = os.path.isdir("/dev/dri") and any(n.startswith("renderD") for n in os.listdir("/dev/dri"))
            self.assertEqual(wd.run("return document.documentElement.dataset.decorations || null"),
                             None if gpu else "still")

        with self.subTest("resizing: onResized hears it, and the window keeps its minimum size"):
            wd.run_async("__SHELL__.window.getCurrentWindow().onResized((e) => (window.__sizes = window.__sizes || [])"
                         ".push(e.payload))")
            for asked, got in (((1000, 700), (1000, 700)), ((500, 400), (860, 560)), (WINDOW, WINDOW)):
                wd.s("POST", "/window/rect", {"width": asked[0], "height": asked[1]})
                size = {"width": got[0], "height": got[1]}
                wait_until("the size %r" % (got,), lambda: size in (wd.run("return window.__sizes || []") or []))
                self.assertEqual(self.x_window()[1][:2], got)

        with self.subTest("the page comes from the embedded files"):
            self.assertEqual(wd.s("GET", "/url"), "qv://app/index.html")
            self.assertEqual(wd.s("GET", "/title"), "QV-GAME")
            # The brand mark decoded as a PNG of its real size: bytes and type are right.
            self.assertEqual(wd.run("const i = document.querySelector('#titlebar img');"
                                    "return i.complete ? i.naturalWidth : -1"), 368)
            self.assertEqual(wd.run_async("fetch('qv://app/no-such-file.js').then((r) => r.status)"), {"ok": 404})
            self.assertEqual(wd.run("return getComputedStyle(document.body).backgroundColor"), "rgb(6, 6, 7)")

        with self.subTest("calls from the page get their answers, failures as plain text"):
            cases = [
                ("app_version", {}, {"ok": BUILD_VERSION}),
                ("no_such_command", {}, {"error": "command no_such_command not found"}),
                ("App_Version", {}, {"error": "command App_Version not found"}),
                ("test_emit", {"payload": 1},
                 {"error": "invalid args `event` for command `test_emit`: missing required key event"}),
            ]
            for cmd, args, want in cases:
                self.assertEqual(wd.run_async("__SHELL__.core.invoke(arguments[0], arguments[1])", cmd, args), want,
                                 cmd)
            # Arguments nested past any depth a call needs are refused before any command runs.
            deep = "(() => { let v = 1; for (let i = 0; i < 1000; i++) v = [v]; return v; })()"
            self.assertEqual(wd.run_async("__SHELL__.core.invoke('app_version', {x: %s})" % deep),
                             {"error": "the shell could not read the arguments"})
            # The settings given on the command line: the API is the stand-in's.
            r = wd.run_async("__SHELL__.core.invoke('qv_api', {path: '/qv/login',"
                             " body: {identifier: 'demo', password: 'not-the-password'}})")
            self.assertEqual(r.get("ok", {}).get("code"), "WRONG_LOGIN", r)
            self.assertEqual(wd.run("return document.getElementById('appVersion').textContent"), "QV-GAME v" + BUILD_VERSION)

        with self.subTest("an event from a back-end thread reaches the page before the answer behind it"):
            got = wd.run_async(
                "(async () => {"
                "  const seen = [];"
                "  const stop = await __SHELL__.event.listen('qv://dl', (e) => seen.push(e.payload));"
                "  await __SHELL__.event.listen('qv://progress', (e) => seen.push(['other', e.payload]));"
                "  const answer = await __SHELL__.core.invoke('test_emit', {event: 'qv://dl', payload: {n: 1, s: 'x'}});"
                "  const before = seen.slice();"
                "  stop();"
                "  await __SHELL__.core.invoke('test_emit', {event: 'qv://dl', payload: 2});"
                "  return {answer, before, after: seen};"
                "})()")
            self.assertEqual(got, {"ok": {"answer": {"n": 1, "s": "x"}, "before": [{"n": 1, "s": "x"}],
                                          "after": [{"n": 1, "s": "x"}]}})

        with self.subTest("shell operations: window queries, the opener's schemes"):
            win = "__SHELL__.window.getCurrentWindow()"
            self.assertEqual(wd.run_async(win + ".isMaximized()"), {"ok": False})
            self.assertEqual(wd.run_async(win + ".isMinimized()"), {"ok": False})
            self.assertIn("ok", wd.run_async(win + ".onResized(() => {})"))
            for url in ("file:///etc/passwd", "javascript:alert(1)", "qv://app/index.html", "not a url"):
                r = wd.run_async("__SHELL__.opener.openUrl(arguments[0])", url)
                self.assertEqual(r, {"error": "not allowed to open the address: " + url}, url)

        with self.subTest("addresses for the browser reach the default handler; the window stays on the app"):
            self.assertEqual(wd.run_async("__SHELL__.opener.openUrl('https://example.test/open')"), {"ok": None})
            self.assertEqual(wd.run_async("__SHELL__.opener.openUrl('mailto:team@example.test')"), {"ok": None})
            link = ("const a = document.createElement('a'); a.href = arguments[0]; a.target = arguments[1];"
                    "a.textContent = 'link'; document.body.appendChild(a);"
                    "a.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, button: 0,"
                    "  ctrlKey: arguments[2], shiftKey: arguments[3]})); a.remove();")
            wd.run(link, "https://example.test/blank", "_blank", False, False)
            wd.run(link, "https://example.test/ctrl", "", True, False)
            wd.run(link, "https://example.test/shift", "", False, True)
            wd.run(link, "https://example.test/plain", "", False, False)
            wd.run(link, "file:///etc/hostname", "_blank", False, False)
            # The page sent elsewhere by a script, with no click: the window
            # stays, and the browser gets nothing.
            wd.run("setTimeout(() => { location.href = 'https://example.test/script'; }, 0)")
            want = sorted(["https://example.test/open", "mailto:team@example.test", "https://example.test/blank",
                           "https://example.test/ctrl", "https://example.test/shift", "https://example.test/plain"])
            try:
                wait_until("the default handler", lambda: len(self.opened()) >= len(want), limit=30)
            except AssertionError:
                pass  # the comparison below shows what did arrive
            self.assertEqual(sorted(self.opened()), want)
            # The document, not the view's address: a load the rules let start
            # and that failed (the script's address has no host) leaves its
            # address there while the app's page stays shown.
            self.assertEqual(wd.run("return location.href"), "qv://app/index.html")
            self.assertEqual(wd.run_async("__SHELL__.core.invoke('app_version', {})"), {"ok": BUILD_VERSION})

        with self.subTest("a frame of another origin cannot call the shell"):
            got = wd.run_async(
                "new Promise((resolve) => {"
                "  const f = document.createElement('iframe');"
                "  window.addEventListener('message', (e) => { f.remove(); resolve(e.data); }, {once: true});"
                "  f.src = 'data:text/html,<script>' + encodeURIComponent("
                "    'const h = window.webkit && window.webkit.messageHandlers.qvshell;'"
                "    + 'const says = (v) => parent.postMessage(v, \"*\");'"
                "    + 'if (!h) says(\"no handler\");'"
                "    + 'else h.postMessage({token: \"guess\", op: \"core:invoke\", name: \"app_version\", args: \"{}\"})'"
                "    + '.then((r) => says(\"reply \" + r), (e) => says(\"rejected \" + e));'"
                "    ) + '</script>';"
                "  document.body.appendChild(f);"
                "})")
            # Whether such a frame sees the handler at all is WebKit's choice;
            # if it does, the shell turns the call away.
            self.assertIn(got, [{"ok": "no handler"},
                                {"ok": 'reply {"error":"the shell takes calls only from the app\'s own page"}'}])

        with self.subTest("a primary press on the drag area moves the window with the pointer"):
            point = wd.run(DRAG_POINT)
            self.assertIsNotNone(point)
            wd.run("window.__presses = 0; window.addEventListener('mousedown', () => window.__presses++, true)")
            _, (_, _, x0, y0) = self.x_window()
            pointer = FakePointer(self.env["DISPLAY"])
            try:
                pointer.move(x0 + point[0], y0 + point[1])
                pointer.button(True)
                wait_until("the press", lambda: wd.run("return window.__presses") == 1)
                # The shell takes the page's messages in order: once this one
                # is answered, the page has asked for the drag.
                self.assertEqual(wd.run_async("__SHELL__.core.invoke('app_version', {})"), {"ok": BUILD_VERSION})
                for step in range(1, 11):
                    pointer.move(x0 + point[0] - 10 * step, y0 + point[1] + 5 * step)
                wait_until("the window to follow", lambda: self.x_window()[1][2:] == (x0 - 100, y0 + 50))
            finally:
                pointer.button(False)
                pointer.close()

        with self.subTest("web storage is written for the next run"):
            wd.run("localStorage.setItem('qv.lang', 'en')")

        pids = wait_until("the launcher's process", lambda: launcher_pids(self.home))
        with self.subTest("closing the window ends the process"):
            # The page's own close button does not wait for the promise either.
            wd.run("setTimeout(() => __SHELL__.window.getCurrentWindow().close(), 50); return null")
            wait_until("the launcher to end", lambda: not any(os.path.exists("/proc/%d" % p) and
                                                           not self.is_zombie(p) for p in pids))
        wd.end()

        with self.subTest("the next run finds the page's storage"):
            self.start_launcher()
            self.assertEqual(wd.run("return localStorage.getItem('qv.lang')"), "en")

        with self.subTest("the page's restart starts the program again in the same process"):
            (pid,) = wait_until("the launcher's process", lambda: launcher_pids(self.home))
            old_pages = self.web_processes_of(pid)
            self.assertTrue(old_pages)
            wd.run("setTimeout(() => __SHELL__.process.restart(), 50); return null")
            # The new program in the same process starts its own web process
            # and window; the driver is not attached to it.
            wait_until("the new program's page", lambda: self.web_processes_of(pid) - old_pages
                       and not self.web_processes_of(pid) & old_pages)
            wait_until("the new window", self.x_window_id_or_none)
            self.assertEqual(launcher_pids(self.home), [pid])
            wd.end()
            os.kill(pid, signal.SIGTERM)
            wait_until("the restarted launcher to end", lambda: self.is_zombie(pid))


class StartFailures(unittest.TestCase):
    def test_failures_to_start_are_reported_on_stderr(self):
        with tempfile.TemporaryDirectory(prefix="qv-start-") as home:
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                   "XDG_RUNTIME_DIR": home, "TMPDIR": home, "GDK_BACKEND": "x11"}
            cases = [
                ([], 1, "error while running QV-GAME: cannot open the display\n"),
                (["--no-such-setting=1"], 2, "QV-GAME: unknown setting: no-such-setting\n"),
                (["--api-base"], 2, "QV-GAME: a setting needs a value: --api-base\n"),
            ]
            for args, status, stderr in cases:
                with self.subTest(args=args):
                    r = subprocess.run([window_harness.launcher()] + args, env=env, capture_output=True, text=True, timeout=60)
                    self.assertEqual((r.returncode, r.stderr, r.stdout), (status, stderr, ""))


class RunLauncher(unittest.TestCase):
    """scripts/run-launcher (make run): with no display it brings up Xvfb and
    the stand-in servers, and ends them with the launcher."""

    @staticmethod
    def run_command(tmp, *args):
        """scripts/run-launcher on this build, and an environment with no
        display whose home and temporary folder are `tmp`."""
        script = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "run-launcher")
        build = os.path.dirname(os.path.dirname(window_harness.launcher()))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": tmp, "TMPDIR": tmp, "XDG_RUNTIME_DIR": tmp}
        return [script, build, *args], env

    def test_ends_what_it_started_with_the_launchers_status(self):
        with tempfile.TemporaryDirectory(prefix="qv-run-test-") as tmp:
            # A setting the launcher does not know ends it at once, status 2.
            command, env = self.run_command(tmp, "--no-such-setting=1")
            r = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)
            self.assertEqual(r.returncode, 2, r.stderr)
            self.assertIn("no display here", r.stdout)
            self.assertIn("the maker's servers are stood in for at https://127.0.0.1:", r.stdout)
            self.assertIn("QV-GAME: unknown setting: no-such-setting", r.stderr)
            self.assertEqual(self.processes_of_run(tmp), [])
            self.assertEqual([n for n in os.listdir(tmp) if n.startswith("qv-run.")], [])

    @staticmethod
    def processes_of_run(tmp):
        """Live processes started with this run's temporary folder."""
        found = []
        for entry in filter(str.isdigit, os.listdir("/proc")):
            try:
                st = proc_stat(entry)
                if st is None or st.state == "Z":
                    continue
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if ("TMPDIR=" + tmp).encode() in f.read().split(b"\0"):
                        with open("/proc/%s/cmdline" % entry, "rb") as c:
                            found.append(c.read().replace(b"\0", b" ").decode(errors="replace").strip())
            except (OSError, IndexError):
                pass
        return found

    def test_a_window_run_ended_leaves_no_process_and_no_folder(self):
        with tempfile.TemporaryDirectory(prefix="qv-run-test-") as tmp:
            command, env = self.run_command(tmp)
            run = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
            try:
                # The page is loading once the window's web process runs.
                wait_until("the launcher's page", lambda: any("WebKitWebProcess" in p for p in self.processes_of_run(tmp)))
            finally:
                run.terminate()
                run.wait(60)
            try:
                wait_until("the run's processes to end", lambda: not self.processes_of_run(tmp), limit=15)
            except AssertionError:
                pass  # the comparison below names them
            self.assertEqual(self.processes_of_run(tmp), [])
            self.assertEqual([n for n in os.listdir(tmp) if n.startswith(("qv-run.", "qv-standin-"))], [])


if __name__ == "__main__":
    window_harness.main()
