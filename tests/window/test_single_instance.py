#!/usr/bin/env python3
"""One running copy of the real launcher under Xvfb with a window manager.

Later copies of the launcher hand their arguments to the running copy and end
with status 0, writing nothing and opening no window; the running copy raises
its window and keeps the newest deep link for the page. Also: a copy with no
display, a link opened through the desktop (xdg-open, in an isolated XDG
environment) and a new start after the running copy was killed.

Xvfb, WebDriver and the stand-in come from the window harness.
"""
import os
import signal
import subprocess

import window_harness
from window_harness import launcher, launcher_pids, read_text, wait_until


# What the page can get of the pending link: the back end's slot, or the
# page's own `S.pendingLink` when the page has already taken it on the event.
EFFECTIVE_LINK = (
    "(async () => {"
    "  const taken = await __SHELL__.core.invoke('deep_link_take', {});"
    "  if (taken !== null) return taken;"
    "  return S.pendingLink;"
    "})()")


class SingleInstance(window_harness.WindowTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.start_window_manager()
        cls.elsewhere = os.path.join(cls.tmp, "another folder")
        os.makedirs(cls.elsewhere)

    def later_copy(self, *args, env=None):
        """Starts a later copy from another folder; it must end with status 0
        and write nothing."""
        done = subprocess.run([launcher(), *args], env=env or self.env, cwd=self.elsewhere,
                              capture_output=True, timeout=120)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"", b""), args)

    def link(self):
        got = self.wd.run_async(EFFECTIVE_LINK)
        self.assertIn("ok", got)
        return got["ok"]

    def count_deep_link_events(self):
        self.wd.run("window.__deepLinkEvents = []; return null")
        self.assertIn("ok", self.wd.run_async(
            "__SHELL__.event.listen('qv://deep-link', (e) => window.__deepLinkEvents.push(e.payload))"
            ".then(() => null)"))

    def events(self):
        return self.wd.run("return window.__deepLinkEvents.length")

    def window_state(self, wid):
        return self.xprop(wid, "WM_STATE")

    def active_window(self):
        out = subprocess.run(["xdotool", "getactivewindow"], env=self.env, capture_output=True, text=True).stdout
        return int(out.strip() or "0")

    def visible_windows(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^QV-GAME$"], env=self.env,
                             capture_output=True, text=True).stdout
        return len(out.split())

    def test_later_copies_hand_over_to_the_running_copy(self):
        self.wd.start(launcher(), ["--automation", "qvgame://open?game=jx-birch"])
        wait_until("the page", lambda: self.wd.run("return document.readyState === 'complete' && !!window.__SHELL__"))
        wd = self.wd
        running = wait_until("the running copy", lambda: launcher_pids(self.home))

        with self.subTest("a link among the running copy's own arguments waits for the page, once"):
            self.assertEqual(wd.run_async("__SHELL__.core.invoke('deep_link_take', {})"),
                             {"ok": {"action": "open", "game": "jx-birch"}})
            self.assertEqual(wd.run_async("__SHELL__.core.invoke('deep_link_take', {})"), {"ok": None})

        self.count_deep_link_events()

        with self.subTest("two later copies before the page takes any: the newer link wins"):
            self.later_copy("qvgame://open?game=first-copy")
            self.later_copy("--api-base=https://ignored.example/api", "qvgame://open?game=second-copy")
            wait_until("two deep-link events", lambda: self.events() == 2)
            self.assertEqual(wd.run("return window.__deepLinkEvents"), [None, None])
            self.assertEqual(self.link(), {"action": "open", "game": "second-copy"})
            self.assertEqual(launcher_pids(self.home), running)
            self.assertEqual(self.visible_windows(), 1)

        wid, _ = self.x_window()
        with self.subTest("a later copy without arguments raises the window and changes no link"):
            self.later_copy("qvgame://open?game=kept-link")
            wait_until("the third event", lambda: self.events() == 3)
            subprocess.run(["xdotool", "windowminimize", "--sync", wid], env=self.env, check=True)
            wait_until("the window to be iconified", lambda: "Iconic" in self.window_state(wid))
            self.later_copy()
            wait_until("the window to be shown again", lambda: "Normal" in self.window_state(wid))
            wait_until("the window to have the focus", lambda: self.active_window() == int(wid, 16))
            self.assertEqual(wd.run_async("__SHELL__.window.getCurrentWindow().isMinimized()"), {"ok": False})
            self.assertEqual(self.events(), 3)
            self.assertEqual(self.link(), {"action": "open", "game": "kept-link"})

        with self.subTest("a later copy with no display still hands over and ends with 0"):
            bare = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            self.later_copy("qvgame://open?game=no-display", env=bare)
            self.assertEqual(self.link(), {"action": "open", "game": "no-display"})

        with self.subTest("a link opened on the desktop reaches the running copy"):
            mimeapps = os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list")
            entry = os.path.join(self.env["XDG_DATA_HOME"], "applications", "qvgame.desktop")
            wait_until("the URL-scheme registration", lambda: os.path.exists(entry) and
                       "x-scheme-handler/qvgame=qvgame.desktop" in read_text(mimeapps))
            self.assertIn("\nExec=%s %%u\n" % launcher(), read_text(entry))
            desktop = {k: v for k, v in self.env.items()
                       if k not in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION")}
            desktop["BROWSER"] = "false"  # never a real browser, should the handler be missed
            opened = subprocess.run(["xdg-open", "qvgame://open?game=jx-birch"], env=desktop, cwd=self.elsewhere,
                                    capture_output=True, timeout=120)
            self.assertEqual(opened.returncode, 0, opened.stderr)
            self.assertEqual(self.link(), {"action": "open", "game": "jx-birch"})
            self.assertEqual(launcher_pids(self.home), running)

        with self.subTest("after the running copy is killed, a new start is the running copy"):
            for pid in running:
                os.kill(pid, signal.SIGKILL)
            wait_until("the copy to end", lambda: not launcher_pids(self.home) or
                       all(self.is_zombie(p) for p in launcher_pids(self.home)))
            self.assertTrue(os.path.exists(os.path.join(self.env["XDG_RUNTIME_DIR"], "com.vardel.qvgame.sock")))
            wd.end()
            self.start_launcher()
            self.count_deep_link_events()
            self.later_copy("qvgame://open?game=after-crash")
            wait_until("the event", lambda: self.events() == 1)
            self.assertEqual(self.link(), {"action": "open", "game": "after-crash"})
        wd.end()


if __name__ == "__main__":
    window_harness.main()
