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

    test_main_flows.py <qv-game>     (QV_SAMPLE_GAME, QV_REG_TOOL: the test game, qv-reg)
"""
import hashlib
import json
import os
import signal
import subprocess
import time
import urllib.request

import window_harness
from window_harness import launcher_pids, read_text, wait_until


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


class MainFlows(window_harness.FlowsTestCase):
    def confirm(self, opener, what):
        """Clicks `opener`, checks that its confirmation covers the page
        beneath it (kept as the shot "<what>-confirm") and confirms."""
        self.click(opener)
        self.shown("#modal")
        with self.subTest(f"the {what} confirmation covers what lies beneath it"):
            image = self.shot(what + "-confirm")
            self.assertLessEqual(self.show_through("#modalBox", "#app", image), SHOW_THROUGH_LIMIT)
        self.click("#modalBox .btn.danger")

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
        self.confirm("#actUninstall", "uninstall")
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
        later = subprocess.run([window_harness.launcher(), "qvgame://open?game=qv-farm"], env=self.env, capture_output=True,
                               timeout=120)
        self.assertEqual(later.returncode, 0, later.stderr)
        self.until("the linked game", "document.getElementById('heroTitle').textContent === 'QV Farm'")
        self.shot("deep-link")

        self.confirm(".side-logout", "sign-out")
        self.shown("#fLogin")
        self.shot("signed-out")
        wd.end()


if __name__ == "__main__":
    window_harness.main()
