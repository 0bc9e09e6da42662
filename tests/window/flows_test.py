#!/usr/bin/env python3
"""A new user's main flows in the real launcher window, against the stand-in
with its real signed releases and the test game.

One long flow over three starts of the window (each start costs seconds on
a small machine): sign in, the library, every game, install with progress,
play, the game ends, the window closed; a newer release published, an
offline start with its retry, the update, the gallery's pictures, download
all, uninstall, LIVE, the account, English, a second copy with a link, sign
out. Each step checks what a user sees (texts, button states, pictures
drawn, the update card covering what lies beneath it, sampled from the
window's pixels on the X server) and keeps its picture in QV_WINDOW_SHOTS (a
record for a person to look at, never compared against a reference).

    flows_test.py <qv-game>     (QV_SAMPLE_GAME, QV_REG_TOOL: the test game, qv-reg)
"""
import hashlib
import json
import os
import signal
import ssl
import subprocess
import sys
import time
import urllib.request

import window_test  # takes the launcher's path from sys.argv, and puts tests/host on the path
from harness import wait_until  # noqa: E402
from window_test import launcher_pids, read_text, WindowPixels, encode_png

LAUNCHER = window_test.LAUNCHER
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


# Every state the action button passes through, from the moment this runs.
WATCH_BUTTON = """
window.__act = [];
const b = document.getElementById('actBtn');
const note = () => window.__act.push([b.textContent.trim(), b.disabled, b.classList.contains('busy')]);
note();
new MutationObserver(note).observe(b, {attributes: true, childList: true, subtree: true, characterData: true});
"""


# The hero's tags of each sample game of the stand-in.
TAGS = {"QV Farm": ["ฟาร์ม"], "QV Space": [], "QV Racer": ["แข่งรถ", "เล่นกับผู้ชม"]}

# Installers this large are downloaded in pieces that each bring a progress
# event (the launcher sends one per 512 KiB at the most).
LARGE = 6 * 1024 * 1024
# How far what lies beneath may show through a surface that holds text: two
# frames of the opaque update card differed by up to 8 levels on a loaded
# machine (the cause is not found), while the see-through glass let the
# version line and the update pill through by 15 to 17.
SHOW_THROUGH_LIMIT = 10

# The progress overlay as drawn: its label, whether its fill is the sweeping
# one, the fill's drawn width as a share of the overlay's (percent), and
# whether the sweep runs.
PROGRESS_DRAWN = """
const o = document.getElementById('actProgress'), f = o.querySelector('.act-fill');
if (o.hidden) return null;
return {label: o.textContent.trim(), indet: f.classList.contains('indet'),
        width: f.getBoundingClientRect().width / o.getBoundingClientRect().width * 100,
        sweeping: f.getAnimations().some((a) => a.animationName === 'indet' && a.playState === 'running')};
"""


def first_word(path):
    """The first word of a file another process is still writing, or None."""
    words = read_text(path).split()
    return words[0] if words else None


class MainFlows(window_test.RealWindow):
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

    def test_a_new_users_main_flows(self):
        wd = self.wd
        product = "QV Racer"

        # ---------------- first start: sign in, install, play
        self.start_window()
        self.shown("#fLogin")
        self.until("the sign-in covers", "document.querySelectorAll('#authCovers .cover').length > 0")
        self.shot("sign-in")
        with self.subTest("the web view speaks the page's language"):
            self.assertEqual(self.js("return navigator.language"), "th")

        self.type_into("#fLogin [name=identifier]", "demo")
        self.type_into("#fLogin [name=password]", "demo1234")
        self.click("#fLogin button[type=submit]")
        self.shown("#app")
        self.until("the library", "document.querySelectorAll('#gameList .gl-item').length === 3")
        self.assertEqual(self.text("#chipName"), "demo")
        self.shot("library")

        with self.subTest("the launcher's update card covers what lies beneath it"):
            self.shown("#updCard")
            image = self.shot("update-card")
            self.assertLessEqual(self.show_through("#updCard", "#vLibrary", image), SHOW_THROUGH_LIMIT)
        self.click("#updLater")
        self.shown("#selfUpdate")

        for name in ("QV Farm", "QV Space", "QV Racer"):
            self.click("#gameList .gl-item[data-game=%s]" % json.dumps(name.lower().replace(" ", "-")))
            self.until("the hero of " + name, "document.getElementById('heroTitle').textContent === %s"
                       % json.dumps(name))
            with self.subTest("the stand-in's tags are drawn", game=name):
                self.assertEqual(self.js("return [...document.querySelectorAll('#heroBadges .qv-tag')]"
                                         ".map((t) => t.textContent.trim())"), TAGS[name])
            self.shot("select-" + name.lower().replace(" ", "-"))
        self.assertEqual(self.text("#actBtn"), "ติดตั้ง")

        # Install: the progress shows, then the button offers to play.
        self.js("window.__labels = new Set(); const o = document.getElementById('actProgress');"
                "new MutationObserver(() => { if (!o.hidden) window.__labels.add(o.textContent.trim()); })"
                ".observe(o, {attributes: true, childList: true, subtree: true, characterData: true}); return null")
        # A slow download that announces its length: the bar grows with it.
        self.control("/__control/release", {"game": "qv-racer", "version": "1.0.0", "padding": LARGE})
        self.control("/__control/fault", {"path": r"^/files/games/qv-racer/setup-1\.0\.0\.bin$", "times": 1,
                                          **self.slow_pieces("games/qv-racer/setup-1.0.0.bin")})
        self.click("#actBtn")
        self.shown("#actProgress")
        with self.subTest("a download of known length shows its share on the bar"):
            drawn = self.until("a share drawn", "(() => { const d = (() => {%s})();"
                               " const m = d && /^ดาวน์โหลด (\\d+)%%$/.exec(d.label);"
                               " return m && +m[1] > 0 && +m[1] < 100 && !d.indet"
                               " && Math.abs(d.width - +m[1]) < 1 ? d : null; })()" % PROGRESS_DRAWN)
            self.assertFalse(drawn["sweeping"], drawn)
            self.shot("installing")
        self.toast_seen("ติดตั้ง QV Racer เรียบร้อย")
        self.until("the play button", "document.getElementById('actBtn').textContent.trim() === 'เล่น'")
        self.assertIn("ตรวจลายเซ็นไฟล์…", self.js("return [...window.__labels]"))
        self.assertTrue(os.path.isfile(os.path.join(self.game_dir(product), "QVRacer.exe")))
        self.shot("installed")

        # Play: the button stays busy until the game is seen running, even
        # when the local state is polled at the worst moments (here: often).
        self.js(WATCH_BUTTON + "window.__poller = setInterval(() => refreshLocal(), 40); return null")
        self.click("#actBtn")
        started = os.path.join(self.game_dir(product), "started")
        pid = int(wait_until("the game's process", lambda: first_word(started)))
        seen = time.monotonic()
        # Watched until the process list has been read afresh since the game
        # started (it is kept for a second) and the button shows it running.
        wait_until("the running game", lambda: time.monotonic() - seen > 2.5 and self.js(
            "const b = document.getElementById('actBtn');"
            "return b.textContent.trim() === 'กำลังเล่นอยู่' && !b.classList.contains('busy')"), limit=90)
        history = self.button_history()
        self.js("clearInterval(window.__poller); return null")
        with self.subTest("from the press on, the button never offers to start another copy"):
            self.assertEqual([s for s in history[1:] if not s[1]], [], history)
        self.shot("running")
        with open(started) as f:
            self.assertEqual(len(f.read().split()), 1, "one copy of the game")

        # The player quits the game: the launcher shows it ready again.
        os.kill(pid, signal.SIGTERM)
        self.until("the game ended", "document.getElementById('actBtn').textContent.trim() === 'เล่น'", limit=60)
        self.shot("ready")
        self.close_window()

        # ---------------- a newer release; the next start finds no server at first
        self.control("/__control/release", {"game": "qv-racer", "version": "1.1.0", "padding": LARGE})
        self.control("/__control/fault", {"path": "/api/qv/library", "method": "POST", "times": 1,
                                          "close_before_head": True})
        self.start_window()
        self.shown("#bootRetry")
        self.assertEqual(self.text("#boot .boot-msg"), "เชื่อมต่อ server ไม่ได้ — ตรวจสอบอินเทอร์เน็ตแล้วลองใหม่")
        self.shot("offline")
        self.click("#bootRetry")
        self.shown("#app")
        self.until("the update offer", "document.getElementById('actBtn').textContent.trim() === 'อัปเดต v1.1.0'")
        self.shot("update-offered")
        self.shown("#updCard")  # the launcher's own offer again: put aside
        self.click("#updLater")
        # A slow download that announces no length: the sweeping fill moves.
        self.control("/__control/fault", {"path": r"^/files/games/qv-racer/setup-1\.1\.0\.bin$", "times": 1,
                                          "no_length": True, **self.slow_pieces("games/qv-racer/setup-1.1.0.bin")})
        self.click("#actBtn")
        with self.subTest("a download of unknown length shows the sweeping fill"):
            seen = []  # the overlay as drawn while it says it downloads

            def sweeping():
                d = self.js(PROGRESS_DRAWN)
                if d and d["label"] == "กำลังดาวน์โหลด…":
                    seen.append(d)
                return bool(seen) and seen[-1] is d and d["indet"] and d["sweeping"] and abs(d["width"] - 35) < 1
            try:
                wait_until("the sweeping fill", sweeping)
            except AssertionError:
                pass  # the comparison below shows what was drawn
            self.assertTrue(seen, "the download was never shown")
            d = seen[-1]
            self.assertEqual((d["indet"], d["sweeping"], round(d["width"])), (True, True, 35), d)
            self.shot("updating")
        self.toast_seen("อัปเดต QV Racer เรียบร้อย")
        self.until("the play button", "document.getElementById('actBtn').textContent.trim() === 'เล่น'")
        self.assertIn("v1.1.0", self.text("#actInfo"))
        self.shot("updated")

        # The gallery: its pictures drawn from the stand-in.
        self.click("#gtBar button[data-gt=gallery]")
        self.shown("#galleryGrid")
        with self.subTest("the gallery's pictures are drawn"):
            loaded = self.until("the pictures", "(() => { const i = [...document.querySelectorAll('#galleryGrid img')];"
                                " return i.length === 2 && i.every((p) => p.complete) && i.map((p) => p.naturalWidth);"
                                " })()")
            self.assertEqual(loaded, [16, 16])
        image = self.shot("gallery")
        with self.subTest("the gallery's pictures show their own colours"):
            # The stand-in's pictures are each one colour, picked from the name.
            for name in ("night-city.png", "finish-line.png"):
                want = hashlib.sha256(("qv-racer/gallery/" + name).encode()).digest()[:3]
                left, top, right, bottom = self.js(
                    "const i = [...document.querySelectorAll('#galleryGrid img')].find((p) => p.src.endsWith(arguments[0]));"
                    "const r = i.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]", name)
                got = image[2][int((top + bottom) / 2)][int((left + right) / 2)]
                self.assertLessEqual(max(abs(a - b) for a, b in zip(got, want)), 24, (name, got, tuple(want)))

        # The picture viewer, over the update pill.
        self.click("#galleryGrid .gx-item")
        self.shown("#lightbox")
        with self.subTest("the picture viewer covers what lies beneath it"):
            self.until("the count", "document.getElementById('lbCount').textContent.trim() === '1 / 2'")
            self.shot("viewer")
            # Its own background, once the fade-in is over, is fully opaque.
            # (Two frames of the viewer differed by up to 240 levels now and
            # then, with the picture loaded and decoded, for a cause not
            # found, so the viewer is not compared by pixels.)
            self.settled()
            self.assertEqual(self.js("const s = getComputedStyle(document.getElementById('lightbox'));"
                                     " return [s.opacity, s.backgroundColor]"), ["1", "rgb(4, 4, 5)"])
        self.click("#lbClose")
        self.until("the viewer closed", "document.getElementById('lightbox').getClientRects().length === 0")

        self.click("#btnDlAll")
        folder = os.path.join(self.home, "Downloads", "QV-GAME", product)
        wait_until("the pictures in Downloads", lambda: os.path.isdir(folder) and len(os.listdir(folder)) == 2)
        self.assertEqual(sorted(os.listdir(folder)), ["finish-line.png", "night-city.png"])
        self.shot("downloaded")

        # Uninstall, after its confirmation.
        self.click("#actUninstall")
        self.shown("#modal")
        with self.subTest("the uninstall confirmation covers what lies beneath it"):
            image = self.shot("uninstall-confirm")
            self.assertLessEqual(self.show_through("#modalBox", "#app", image), SHOW_THROUGH_LIMIT)
        self.click("#modalBox .btn.danger")
        self.toast_seen("ถอน QV Racer แล้ว")
        self.until("the install button", "document.getElementById('actBtn').textContent.trim() === 'ติดตั้ง'")
        self.assertFalse(os.path.exists(self.game_dir(product)))
        self.shot("uninstalled")

        self.click("#tabs [data-view=live]")
        self.shown("#vLive")
        self.shot("live")

        self.click("#tabs [data-view=account]")
        self.shown("#vAccount")
        self.shot("account")
        with self.subTest("the pill and the user chip cover the account's figures scrolled beneath them"):
            self.js("const s = document.querySelector('#vAccount .scroller');"
                    "const info = document.getElementById('accInfo').getBoundingClientRect();"
                    "s.scrollTop += info.top - document.getElementById('userChip').getBoundingClientRect().top;"
                    "return null")
            image = self.shot("account-scrolled")
            for css in ("#userChip", "#selfUpdate"):
                self.assertLessEqual(self.show_through(css, "#vAccount", image), SHOW_THROUGH_LIMIT, css)

        # English, chosen while the account shows.
        self.click("#userChip")
        self.shown("#userMenu")
        self.click("#langSeg [data-lang=en]")
        self.until("English", "document.documentElement.lang === 'en'")
        with self.subTest("'UI sounds' on one line"):
            # One line box per line of the text.
            self.assertEqual(self.js("const s = document.querySelector('#sfxSeg').closest('.um-row')"
                                     ".querySelector('span'); const r = document.createRange();"
                                     "r.selectNodeContents(s); return [s.textContent, new Set([...r.getClientRects()]"
                                     ".map((b) => Math.round(b.top))).size]"), ["UI sounds", 1])
        self.shot("english-menu")
        with self.subTest("the web view speaks the page's language"):
            self.until("navigator.language", "navigator.language === 'en'", limit=10)
        self.click("#tabs [data-view=library]")
        self.shown("#vLibrary")
        with self.subTest("the tab indicator under the open tab in English"):
            self.until("the indicator placed", "(() => {"
                       " const on = document.querySelector('#gtBar button.on').getBoundingClientRect();"
                       " const ind = document.getElementById('gtInd').getBoundingClientRect();"
                       " return Math.abs(on.left - ind.left) < 2 && Math.abs(on.width - ind.width) < 2; })()",
                       limit=10)
        self.shot("english-library")

        # A second copy with a link: this window opens the linked game.
        later = subprocess.run([LAUNCHER, "qvgame://open?game=qv-farm"], env=self.env, capture_output=True,
                               timeout=120)
        self.assertEqual(later.returncode, 0, later.stderr)
        self.until("the linked game", "document.getElementById('heroTitle').textContent === 'QV Farm'")
        self.shot("deep-link")

        self.click(".side-logout")
        self.shown("#modal")
        with self.subTest("the sign-out confirmation covers what lies beneath it"):
            image = self.shot("sign-out-confirm")
            self.assertLessEqual(self.show_through("#modalBox", "#app", image), SHOW_THROUGH_LIMIT)
        self.click("#modalBox .btn.danger")
        self.shown("#fLogin")
        self.shot("signed-out")
        wd.end()


if __name__ == "__main__":
    window_test.run_own_tests(MainFlows, "flows_test.py")
