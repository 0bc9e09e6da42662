"""The real launcher window under Xvfb, driven through WebKitWebDriver: what
the window tests share.

    import window_harness

    class Typing(window_harness.WindowTestCase):   # Xvfb, the driver, the stand-in
        def test_x(self):
            self.start_launcher()

    if __name__ == "__main__":
        window_harness.main()                      # test_x.py <qv-game>

`main()` takes the launcher's path off the command line and runs the calling
file's tests; `launcher()` answers it. `FlowsTestCase` adds the stand-in's
signed releases and the test game, and a user's clicks, typing and pictures
of each step. The base classes are reached through the module, as above: a
test file that imported them by name would run them as its own.
"""
import json
import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "host"))
from harness import BUILD_VERSION, proc_stat, wait_until  # noqa: E402,F401 (BUILD_VERSION and wait_until for the tests)

SCREEN = (1920, 1080)
# The launcher's window at its first start.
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
_launcher = None


def launcher():
    """The launcher the tests start, as given to main()."""
    if _launcher is None:
        raise AssertionError("no launcher given: run the test file as <file> <qv-game>")
    return _launcher


def main():
    """Runs the tests of the file run as the program: <file> <qv-game>."""
    global _launcher
    if len(sys.argv) < 2:
        sys.exit("usage: %s <qv-game>" % os.path.basename(sys.argv[0]))
    _launcher = os.path.realpath(sys.argv.pop(1))
    unittest.main(module="__main__", verbosity=2)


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
            if os.path.realpath("/proc/%s/exe" % entry) != launcher():
                continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                if ("HOME=" + home).encode() in f.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            continue
    return pids


class WindowTestCase(unittest.TestCase):
    """A private Xvfb, WebKitWebDriver and stand-in per test class, in a fresh
    HOME; `start_launcher()` starts the window through the driver. Every
    process it starts is ended when the class ends, or when its set-up fails
    halfway."""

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
        self.wd.start(launcher(), self.launcher_args)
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

    @staticmethod
    def is_zombie(pid):
        try:
            with open("/proc/%d/stat" % pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "Z"
        except OSError:
            return True


ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class FlowsTestCase(WindowTestCase):
    """The window against the stand-in's signed releases and the test game
    (QV_SAMPLE_GAME, QV_REG_TOOL), driven as a user does: clicks, typing,
    texts, pictures of each step kept in QV_WINDOW_SHOTS."""

    standin_env = {"QV_SAMPLE_GAME": os.environ.get("QV_SAMPLE_GAME", ""),
                   "QV_REG_TOOL": os.environ.get("QV_REG_TOOL", "")}
    extra_args = ["--updater-endpoint={base}/files/QV-GAME/updater.json?v={{current_version}}"]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.shots = os.environ.get("QV_WINDOW_SHOTS") or os.path.join(cls.tmp, "shots")
        os.makedirs(cls.shots, exist_ok=True)
        for old in os.listdir(cls.shots):
            if old.endswith(".png"):
                os.remove(os.path.join(cls.shots, old))
        cls.shot_count = 0
        cls.pixels = WindowPixels(cls.env["DISPLAY"])
        cls.marks = 0
        cls.tls = ssl.create_default_context(cafile=cls.standin_info["ca_file"])

    @classmethod
    def tearDownClass(cls):
        cls.pixels.close()
        super().tearDownClass()

    # ----- the stand-in
    def control(self, path, body=None):
        req = urllib.request.Request(self.standin_info["base"] + path, method="POST" if body is not None else "GET",
                                     data=json.dumps(body).encode() if body is not None else None,
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, context=self.tls, timeout=30) as r:
            return json.loads(r.read())

    def slow_pieces(self, path, pieces=6, pause=1.0):
        """A fault's pacing that sends the file below /files/ at `path` in
        `pieces` pieces with `pause` seconds between them: slow enough that
        every state of its download stays on screen for a while."""
        with urllib.request.urlopen(self.standin_info["base"] + "/files/" + path, context=self.tls,
                                    timeout=30) as r:
            size = len(r.read())
        return {"piece_size": size // pieces + 1, "piece_pause": pause}

    # ----- the window
    def js(self, script, *args):
        return self.wd.run(script, *args)

    def until(self, what, expression, limit=60.0):
        """Polls a page expression until it is truthy; answers its value."""
        return wait_until(what, lambda: self.js("return " + expression), limit)

    def element(self, css):
        return self.wd.s("POST", "/element", {"using": "css selector", "value": css})[ELEMENT]

    # Toasts last a few seconds; a step that takes a screenshot can outlast
    # one, so every toast shown since the last click is remembered.
    RECORD_TOASTS = ("if (!window.__toastsSeen) { window.__toastsSeen = new Set();"
                     " new MutationObserver(() => { for (const t of document.querySelectorAll('#toasts .toast'))"
                     " window.__toastsSeen.add(t.textContent); })"
                     ".observe(document.getElementById('toasts'), {childList: true, subtree: true, characterData: true}); }"
                     " window.__toastsSeen.clear(); return null")

    def click(self, css):
        """A user's click: waits until the element is shown, then clicks it."""
        self.js(self.RECORD_TOASTS)
        self.until(css + " shown", "(() => { const e = document.querySelector(%s);"
                   " return !!e && e.getClientRects().length > 0 && !e.disabled; })()" % json.dumps(css))
        self.wd.s("POST", "/element/%s/click" % self.element(css), {})

    def type_into(self, css, text):
        self.wd.s("POST", "/element/%s/value" % self.element(css), {"text": text})

    def text(self, css):
        return self.js("const e = document.querySelector(arguments[0]); return e ? e.textContent.trim() : null", css)

    def shown(self, css):
        self.until(css + " shown", "(() => { const e = document.querySelector(%s);"
                   " return !!e && !e.hidden && e.getClientRects().length > 0; })()" % json.dumps(css))

    def rect(self, css):
        return self.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                       "return [r.left, r.top, r.right, r.bottom]", css)

    def toast_seen(self, text):
        self.until("the toast " + text, "[...document.querySelectorAll('#toasts .toast')]"
                   ".some((t) => t.textContent === %s) || !!window.__toastsSeen && window.__toastsSeen.has(%s)"
                   % (json.dumps(text), json.dumps(text)))

    def settled(self):
        """Waits until no view, card or screen is still moving (endless
        animations, such as a ring that keeps swelling, aside) and the next
        frame is painted."""
        moving = ("document.getAnimations().filter((a) => a instanceof CSSAnimation && a.playState === 'running'"
                  " && a.effect.getComputedTiming().iterations !== Infinity)")
        try:
            self.until("the animations to end", moving + ".length === 0", limit=10)
        except AssertionError:
            # A picture of a moving step is still worth keeping; name what moves.
            print("still moving:", self.js("return " + moving + ".map((a) => a.animationName"
                                           " || a.transitionProperty || String(a))"), file=sys.stderr)
        self.until("a painted frame", "new Promise((r) => requestAnimationFrame(() => requestAnimationFrame("
                   "() => r(true))))")

    # The page's top-left pixel, recoloured before each picture.
    MARK = ("let m = document.getElementById('qvTestMark'); if (!m) { m = document.createElement('div');"
            " m.id = 'qvTestMark'; m.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px;"
            " z-index: 2147483647; pointer-events: none'; document.body.appendChild(m); }"
            " m.style.background = arguments[0]; return null")

    def screenshot(self):
        """The window's pixels as the X server shows them, once they show the
        page as it is now: (width, height, rows of (r, g, b)). WebDriver's own
        screenshot waits for the web view's next painted frame, and a still
        page drawn without compositing paints none. So the page's top-left
        pixel gets a new colour, and the window is read once it shows it: the
        frame that carries the mark carries every change made before it."""
        type(self).marks += 1
        colour = (self.marks % 256, self.marks // 256 % 256, 90)
        self.js(self.MARK, "rgb(%d, %d, %d)" % colour)
        wait_until("the window to show the page's latest frame",
                   lambda: self.pixels.grab(self.wid, 0, 0, 1, 1)[2][0][0] == colour)
        return self.pixels.grab(self.wid, 0, 0, *self.size)

    def shot(self, name):
        """Keeps the window's picture of this step and answers it."""
        self.settled()
        image = self.screenshot()
        type(self).shot_count += 1
        with open(os.path.join(self.shots, "%02d-%s.png" % (self.shot_count, name)), "wb") as f:
            f.write(encode_png(*image))
        return image

    def button_history(self):
        return [tuple(s) for s in self.js("return window.__act")]

    def game_dir(self, product):
        return os.path.join(self.env["XDG_DATA_HOME"], "QV Games", product)

    def start_window(self):
        self.start_launcher()
        self.wid, geometry = self.x_window()
        self.size = geometry[:2]
        self.js("localStorage.setItem('qv.sfx', 'off'); return null")

    def close_window(self):
        pids = wait_until("the launcher's process", lambda: launcher_pids(self.home))
        # The page's own close button; the click's answer would come from a window that is gone.
        try:
            self.js("setTimeout(() => document.getElementById('winClose').click(), 50); return null")
        except AssertionError:
            pass  # a busy driver answered after the window had gone; the end below is what counts
        wait_until("the launcher to end", lambda: all(self.is_zombie(p) for p in pids))
        self.wd.end()

    # ----- what a user sees, in pictures
    def show_through(self, css, beneath, image):
        """How far what lies beneath `css` shows through it: the largest
        change of a colour channel inside the element (its edge, where a ring
        may animate, left out) between `image` and a screenshot with the
        elements `beneath` hidden. 0: the element covers them."""
        left, top, right, bottom = (int(v) for v in self.rect(css))
        box = (left + 8, top + 8, right - 8, bottom - 8)
        self.js("window.__hid = [...document.querySelectorAll(arguments[0])];"
                "for (const e of window.__hid) e.style.visibility = 'hidden'; return null", beneath)
        try:
            self.settled()
            bare = self.screenshot()
        finally:
            self.js("for (const e of window.__hid) e.style.visibility = ''; return null")
        worst = 0
        for y in range(box[1], box[3]):
            for x in range(box[0], box[2], 2):
                a, b = image[2][y][x], bare[2][y][x]
                worst = max(worst, max(abs(a[i] - b[i]) for i in range(3)))
        return worst
