#!/usr/bin/env python3
"""The real launcher window under Xvfb, driven through WebKitWebDriver.

Starts a private Xvfb and WebKitWebDriver, which starts the launcher with
--automation in a fresh HOME. Checks the window as the X server sees it, the
page served from the embedded files, calls and events through __SHELL__, web
storage that lasts into the next run, and that closing the window ends the
process. Every process it starts is ended before it exits.
"""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "host"))  # the harness, for each window test
from harness import proc_stat, wait_until  # noqa: E402

LAUNCHER = os.path.realpath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
SCREEN = (1920, 1080)
WINDOW = (1280, 760)
# A point of the drag area itself, not of a child: only that drags.
DRAG_POINT = (
    "for (const bar of document.querySelectorAll('[data-shell-drag-region]')) {"
    "  const r = bar.getBoundingClientRect();"
    "  for (let y = Math.ceil(r.top) + 1; y < r.bottom; y += 3)"
    "    for (let x = Math.ceil(r.left) + 1; x < r.right; x += 3) {"
    "      const under = document.elementFromPoint(x, y);"
    "      if (under && under.hasAttribute('data-shell-drag-region')) return [x, y];"
    "    }"
    "}"
    "return null")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def read_text(path):
    """A file's text, or "" while it is missing or unreadable."""
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


class WebDriver:
    def __init__(self, port):
        self.base = "http://127.0.0.1:%d" % port
        self.session = None

    def request(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.loads(r.read() or b"null")["value"]
        except urllib.error.HTTPError as e:
            raise AssertionError("WebDriver %s %s: %s" % (method, path, e.read().decode(errors="replace")))

    def is_up(self):
        try:
            return self.request("GET", "/status", timeout=2) is not None
        except (OSError, AssertionError):
            return False

    def start(self, binary, args):
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {"binary": binary, "args": args}}}}
        self.session = self.request("POST", "/session", caps)["sessionId"]

    def end(self):
        if self.session:
            try:
                self.request("DELETE", "/session/" + self.session, timeout=20)
            except (OSError, AssertionError):
                pass
            self.session = None

    def s(self, method, path, body=None):
        return self.request(method, "/session/%s%s" % (self.session, path), body)

    def run(self, script, *args):
        return self.s("POST", "/execute/sync", {"script": script, "args": list(args)})

    def run_async(self, body, *args):
        """`body` is an expression of a promise; its outcome comes back as
        {"ok": value} or {"error": text}."""
        script = ("const done = arguments[arguments.length - 1];"
                  "Promise.resolve().then(() => " + body + ")"
                  ".then((v) => done({ok: v === undefined ? null : v}), (e) => done({error: e}));")
        return self.s("POST", "/execute/async", {"script": script, "args": list(args)})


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


class WindowPixels:
    """A window's pixels as the X server holds them: what the user sees."""

    def __init__(self, display):
        import ctypes
        self.ctypes = ctypes

        class XImage(ctypes.Structure):
            _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                        ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                        ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                        ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                        ("create_image", ctypes.c_void_p),
                        ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]
        self.XImage = XImage
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise AssertionError("cannot open " + display)

    def grab(self, wid, x, y, width, height):
        """(width, height, rows of (r, g, b) tuples) of a part of the window
        `wid` ("0x...")."""
        image = self.x11.XGetImage(self.dpy, int(wid, 16), x, y, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise AssertionError("cannot read the pixels of window " + wid)
        try:
            xi = image.contents
            if xi.bits_per_pixel != 32 or xi.byte_order != 0:
                raise AssertionError("unexpected pixel layout: %d bits, byte order %d"
                                     % (xi.bits_per_pixel, xi.byte_order))
            raw = self.ctypes.string_at(xi.data, xi.bytes_per_line * height)
            rows = []
            for r in range(height):
                line = raw[r * xi.bytes_per_line:r * xi.bytes_per_line + width * 4]  # B, G, R, unused
                rows.append(list(zip(line[2::4], line[1::4], line[0::4])))
        finally:
            xi.destroy_image(self.ctypes.addressof(xi))
        return width, height, rows

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def encode_png(width, height, rows):
    """An 8-bit RGB PNG of rows of (r, g, b) tuples."""
    import struct
    import zlib

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 3)) + chunk(b"IEND", b""))


def launcher_pids(home):
    """Our launcher's processes: its executable, started with our HOME."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.path.realpath("/proc/%s/exe" % entry) != LAUNCHER:
                continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                if ("HOME=" + home).encode() in f.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            continue
    return pids


class RealWindow(unittest.TestCase):
    # What a subclass adds: the stand-in's environment, the launcher's arguments.
    standin_env = {}
    standin_args = []  # "{tmp}": the suite's temporary folder
    extra_args = []

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="qv-window-")
        home = os.path.join(cls.tmp, "home")
        env = dict(os.environ)
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_RUNTIME_DIR=os.path.join(cls.tmp, "run"), TMPDIR=os.path.join(cls.tmp, "tmp"))
        for d in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"):
            os.makedirs(env[d], mode=0o700, exist_ok=True)
        env.pop("WAYLAND_DISPLAY", None)
        env["GDK_BACKEND"] = "x11"
        env["NO_AT_BRIDGE"] = "1"
        cls.home, cls.env = home, env
        cls.opened_log = cls.install_fake_browser(env)
        cls.procs = []
        cls.wd = cls.driver_log = None
        # Class clean-ups run after tearDownClass, and also when setUpClass
        # (here or in a subclass) fails, where tearDownClass is not run.
        cls.addClassCleanup(cls.end_everything)

        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % SCREEN,
                                 "-nolisten", "tcp"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        cls.procs.append(xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            display = f.readline().strip()
        if not display:
            raise AssertionError("Xvfb did not start")
        env["DISPLAY"] = ":" + display

        info = cls.start_standin()
        cls.launcher_args = ["--automation", "--api-base=" + info["api_base"], "--ca-file=" + info["ca_file"],
                             "--picture-host=" + info["picture_host"]] + [a.replace("{base}", info["base"])
                                                                          for a in cls.extra_args]

        port = free_port()
        cls.driver_log = open(os.path.join(cls.tmp, "webdriver.log"), "w")
        driver = subprocess.Popen(["WebKitWebDriver", "--host=127.0.0.1", "--port=%d" % port], env=env,
                                  stdout=cls.driver_log, stderr=subprocess.STDOUT, start_new_session=True)
        cls.procs.append(driver)
        cls.wd = WebDriver(port)
        wait_until("WebKitWebDriver", cls.wd.is_up)

    @classmethod
    def start_standin(cls, port=0):
        """Starts the stand-in (on `port`, 0: any free one) with the run's
        CA and answers what it printed: its addresses and CA file."""
        standin = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "standin", "server.py"),
                                    "--certs", os.path.join(cls.tmp, "certs"), "--port", str(port), "--stdin-ends"]
                                   + [a.replace("{tmp}", cls.tmp) for a in cls.standin_args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                   env=dict(cls.env, **cls.standin_env))
        cls.procs.append(standin)
        cls.standin = standin
        cls.standin_info = json.loads(standin.stdout.readline())
        return cls.standin_info

    @classmethod
    def stop_standin(cls):
        cls.standin.terminate()
        cls.standin.wait(30)

    @classmethod
    def end_everything(cls):
        """Ends what setUpClass started, also when it failed halfway: a set-up
        that gave up (a window manager that never announced itself) otherwise
        left Xvfb, the driver and the stand-in holding the test's output, and
        CTest waited for them until its time limit."""
        if getattr(cls, "wd", None) is not None:
            cls.wd.end()
        for p in reversed(cls.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        # Nothing of ours may outlive the test.
        for pid in launcher_pids(cls.home):
            os.kill(pid, signal.SIGKILL)
        if getattr(cls, "driver_log", None) is not None:
            cls.driver_log.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def start_window_manager(cls):
        """A window manager, as on a desktop: it raises, focuses and minimises."""
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=cls.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
        cls.procs.insert(1, wm)  # ended after the driver, before Xvfb
        wait_until("the window manager", lambda: "window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=cls.env, capture_output=True, text=True).stdout)

    @classmethod
    def install_fake_browser(cls, env):
        """The desktop's default handler for the opener's schemes, in the fresh
        XDG folders: it writes each address it is given to a file."""
        log = os.path.join(cls.tmp, "opened.txt")
        recorder = os.path.join(cls.tmp, "record-url")
        with open(recorder, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % log)
        os.chmod(recorder, 0o755)
        apps = os.path.join(env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        kinds = ["x-scheme-handler/" + k for k in ("http", "https", "mailto", "tel")]
        with open(os.path.join(apps, "qv-test-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test browser\nExec=%s %%u\nNoDisplay=true\n"
                    "MimeType=%s;\n" % (recorder, ";".join(kinds)))
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join("%s=qv-test-browser.desktop\n" % k for k in kinds))
        return log

    def opened(self):
        return read_text(self.opened_log).split()

    def start_launcher(self):
        self.wd.start(LAUNCHER, self.launcher_args)
        wait_until("the page", lambda: self.wd.run("return document.readyState === 'complete' && !!window.__SHELL__"))

    def x_window(self):
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True, text=True).stdout
        m = re.search(r'^\s*(0x[0-9a-f]+) "QV-GAME": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', tree, re.M)
        self.assertIsNotNone(m, "no window titled QV-GAME:\n" + tree)
        return m.group(1), tuple(int(v) for v in m.groups()[1:])

    @staticmethod
    def web_processes_of(pid):
        """The live web processes whose parent is `pid`."""
        found = set()
        for entry in filter(str.isdigit, os.listdir("/proc")):
            st = proc_stat(entry)
            if st and b"WebKitWebProces" in st.name and st.state != "Z" and st.ppid == pid:
                found.add(int(entry))
        return found

    def x_window_id_or_none(self):
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True, text=True).stdout
        m = re.search(r'^\s*(0x[0-9a-f]+) "QV-GAME": ', tree, re.M)
        return m.group(1) if m else None

    def xprop(self, wid, prop):
        return subprocess.run(["xprop", "-id", wid, prop], env=self.env, capture_output=True, text=True).stdout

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
                ("app_version", {}, {"ok": "1.0.16"}),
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
            self.assertEqual(wd.run("return document.getElementById('appVersion').textContent"), "QV-GAME v1.0.16")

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
            self.assertEqual(wd.s("GET", "/url"), "qv://app/index.html")
            self.assertEqual(wd.run_async("__SHELL__.core.invoke('app_version', {})"), {"ok": "1.0.16"})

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
                self.assertEqual(wd.run_async("__SHELL__.core.invoke('app_version', {})"), {"ok": "1.0.16"})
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

    @staticmethod
    def is_zombie(pid):
        try:
            with open("/proc/%d/stat" % pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "Z"
        except OSError:
            return True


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
                    r = subprocess.run([LAUNCHER] + args, env=env, capture_output=True, text=True, timeout=60)
                    self.assertEqual((r.returncode, r.stderr, r.stdout), (status, stderr, ""))


class RunLauncher(unittest.TestCase):
    """scripts/run-launcher (make run): with no display it brings up Xvfb and
    the stand-in servers, and ends them with the launcher."""

    def test_ends_what_it_started_with_the_launchers_status(self):
        script = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "run-launcher")
        build = os.path.dirname(os.path.dirname(LAUNCHER))
        with tempfile.TemporaryDirectory(prefix="qv-run-test-") as tmp:
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": tmp, "TMPDIR": tmp,
                   "XDG_RUNTIME_DIR": tmp}
            # A setting the launcher does not know ends it at once, status 2.
            r = subprocess.run([script, build, "--no-such-setting=1"], env=env, capture_output=True, text=True,
                               timeout=120)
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
        script = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "run-launcher")
        build = os.path.dirname(os.path.dirname(LAUNCHER))
        with tempfile.TemporaryDirectory(prefix="qv-run-test-") as tmp:
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": tmp, "TMPDIR": tmp,
                   "XDG_RUNTIME_DIR": tmp}
            run = subprocess.Popen([script, build], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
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


def run_own_tests(case, script):
    """Runs only the tests `case` defines itself: a suite that inherits this
    file's test case for its set-up leaves the window test's own to it."""
    if not LAUNCHER:
        sys.exit(f"usage: {script} <qv-game>")
    own = [name for name in vars(case) if name.startswith("test")]
    suite = unittest.TestSuite(case(name) for name in own)
    sys.exit(not unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful())


if __name__ == "__main__":
    if not LAUNCHER:
        sys.exit("usage: window_test.py <qv-game>")
    unittest.main(verbosity=2)
