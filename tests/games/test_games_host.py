"""Installed games through the headless host, with real processes: a small
game program built with the tests, uninstallers that are scripts changing the
registry through qv-reg, and shortcut files in private stand-in folders.

The test process makes itself the subreaper of everything it starts, so games
the host starts detached come back to it, are ended at the end of each test
and reaped: nothing is left running and no zombie stays behind."""
import ctypes
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "host"))
from harness import QvHost, proc_stat, wait_until  # noqa: E402
from platforms import UNINSTALL, LinuxPlatform, bin_dir  # noqa: E402

GAME = pathlib.Path(os.environ.get("QV_TEST_GAME", bin_dir().parent / "tests/games/qv-test-game"))
QV_REG = bin_dir() / "qv-reg"
PR_SET_CHILD_SUBREAPER = 36
WAIT = 20  # seconds; only a hung test waits this long

ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def pids_running(path):
    out = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == str(path):
                    out.append(int(entry))
            except OSError:
                pass
    return out


def zombie_children(parent):
    out = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            st = proc_stat(int(entry))
            if st and st.state == "Z" and st.ppid == parent:
                out.append(int(entry))
    return out


def not_installed():
    return {"installed": False, "version": None, "dir": None, "exe": None, "uninstaller": None, "running": False}


class GamesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.tmp.name).resolve()
        self.platform = LinuxPlatform(self.root)
        # The shortcut folders' variables only where a test sets them.
        self.env = {k: v for k, v in self.platform.env.items() if k not in ("PUBLIC", "APPDATA", "ProgramData", "TEMP")}
        (self.root / "work").mkdir()
        self.hosts = []
        self.respawners = []

    def tearDown(self):
        for r in self.respawners:
            r.stop()
        for h in self.hosts:
            h.stop()
        games = self.root / "Games"
        for _ in range(3):
            for entry in os.listdir("/proc"):
                try:
                    if entry.isdigit() and os.readlink(f"/proc/{entry}/exe").startswith(str(games) + "/"):
                        os.kill(int(entry), signal.SIGKILL)
                except OSError:
                    pass
            time.sleep(0.05)
        # Games ended here or by the host came back to us: reap them.
        for pid in zombie_children(os.getpid()):
            os.waitpid(pid, 0)
        wait_until("all children reaped", lambda: not zombie_children(os.getpid()), WAIT)
        self.tmp.cleanup()

    # -- fixtures --

    def host(self, env=None):
        h = QvHost(self.root, platform=self.platform, env=env or self.env, cwd=self.root / "work")
        self.hosts.append(h)
        return h

    def reg(self, *args, check=True):
        return self.platform.reg(*args, check=check)

    def set_value(self, product, name, data, hive="HKCU", kind="REG_SZ"):
        self.reg("add", f"{hive}\\{UNINSTALL}{product}", "/v", name, "/t", kind, "/d", data, "/f")

    def add_game(self, product="Demo", exe_name="demo.exe", hive="HKCU", icon=True, version="1.0.0"):
        """A game copied into its own folder with a full Uninstall entry; the
        path of its program."""
        folder = self.root / "Games" / product
        folder.mkdir(parents=True, exist_ok=True)
        exe = folder / exe_name
        shutil.copy(GAME, exe)
        self.set_value(product, "DisplayVersion", version, hive)
        self.set_value(product, "InstallLocation", str(folder), hive)
        if icon:
            self.set_value(product, "DisplayIcon", f'"{exe}",0', hive)
        return exe

    def add_uninstaller(self, product, body, hive="HKCU"):
        """A shell script as the game's uninstaller, stored with quotes and
        arguments of its own; it notes its arguments and working folder."""
        script = self.root / "Games" / product / "uninstall.sh"
        script.parent.mkdir(parents=True, exist_ok=True)
        key = f"{hive}\\{UNINSTALL}{product}"
        script.write_text("#!/bin/sh\n"
                          f'printf "%s\\n" "$PWD" "$@" > "{script.parent}/uninstall-ran"\n'
                          f'REG="{QV_REG}"\nKEY=\'{key}\'\n' + body)
        script.chmod(0o755)
        self.set_value(product, "UninstallString", f'"{script}" /S --keep-settings', hive)
        return script

    def started_pids(self, exe):
        started = exe.parent / "started"
        return [int(x) for x in started.read_text().split()] if started.exists() else []


class Respawner:
    """Starts the game again each time it ends, as something outside the
    game's own process tree that the launcher cannot end."""

    def __init__(self, exe):
        self.exe = exe
        self.deaths = []
        self.stopping = False
        self.proc = self.start()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def start(self):
        return subprocess.Popen([str(self.exe)], cwd=str(self.exe.parent))

    def run(self):
        while True:
            code = self.proc.wait()
            if self.stopping:
                return
            self.deaths.append(code)
            self.proc = self.start()

    def stop(self):
        self.stopping = True
        self.proc.kill()
        self.thread.join(timeout=30)


class LocalState(GamesTest):
    def test_state_comes_from_the_entry_and_the_process_list(self):
        h = self.host()
        self.assertEqual(h.ok("game_local", {"productName": "Demo", "exe": "demo.exe"}), not_installed())
        exe = self.add_game(icon=False)
        self.set_value("Demo", "UninstallString", '"/opt/Demo/uninstall" /S')
        want = {"installed": True, "version": "1.0.0", "dir": str(exe.parent), "exe": str(exe),
                "uninstaller": "/opt/Demo/uninstall", "running": False}
        self.assertEqual(h.ok("game_local", {"productName": "demo", "exe": "demo.exe"}), want)
        self.assertEqual(h.ok("game_local", {"productName": "Demo", "exe": None}),
                         dict(want, installed=False, exe=None), "no executable without exe or icon")
        self.assertEqual(list(h.ok("game_local", {"productName": "Demo"})), list(want))

    def test_a_running_game_is_matched_by_its_file_in_any_letter_case_or_linked_folder(self):
        exe = self.add_game(icon=False)
        os.link(exe, exe.parent / "DEMO.EXE")  # the same file under the registry's spelling
        (self.root / "Elsewhere").symlink_to(exe.parent)
        (self.root / "Copy").mkdir()
        shutil.copy(exe, self.root / "Copy" / "demo.exe")
        game = subprocess.Popen([str(exe)], cwd=str(exe.parent))
        try:
            wait_until("the game runs", lambda: pids_running(exe), WAIT)
            h = self.host()  # a new host's first read takes a fresh list
            cases = [(str(exe.parent / "DEMO.EXE"), True), (str(exe), True),
                     (str(self.root / "Elsewhere" / "demo.exe"), True),
                     (str(self.root / "Copy" / "demo.exe"), False)]
            for icon, running in cases:
                self.set_value("Demo", "DisplayIcon", f'"{icon}",0')
                state = h.ok("game_local", {"productName": "Demo"})
                self.assertEqual((state["exe"], state["running"]), (icon, running), icon)
        finally:
            game.kill()
            game.wait()

    def test_a_list_younger_than_a_second_is_reused(self):
        exe = self.add_game()
        h = self.host()
        began = time.monotonic()
        self.assertFalse(h.ok("game_local", {"productName": "Demo"})["running"])  # refreshes the list
        game = subprocess.Popen([str(exe)], cwd=str(exe.parent))
        try:
            wait_until("the game runs", lambda: pids_running(exe), WAIT)
            running = h.ok("game_local", {"productName": "Demo"})["running"]
            if time.monotonic() - began < 0.9:
                self.assertFalse(running, "a game started since the last refresh is not seen yet")
            wait_until("seen once the list is old",
                       lambda: h.ok("game_local", {"productName": "Demo"})["running"], WAIT)
        finally:
            game.kill()
            game.wait()


class Launch(GamesTest):
    def test_launch_starts_one_copy_in_its_folder_that_outlives_the_host(self):
        exe = self.add_game(product="Demo Game")
        h = self.host()
        self.assertIsNone(h.ok("game_launch", {"productName": "Demo Game", "exe": "demo.exe"}))
        wait_until("the game noted its start in its own folder", lambda: self.started_pids(exe), WAIT)
        [pid] = self.started_pids(exe)
        self.assertEqual(pids_running(exe), [pid])
        self.assertNotEqual(proc_stat(pid).session, proc_stat(h.proc.pid).session, "the game runs in a session of its own")

        wait_until("the game shows as running",
                   lambda: h.ok("game_local", {"productName": "Demo Game"})["running"], WAIT)
        self.assertEqual(h.error("game_launch", {"productName": "Demo Game", "exe": "demo.exe"}), "เกมนี้เปิดอยู่แล้ว")
        self.assertEqual(self.started_pids(exe), [pid], "no second copy")
        self.assertEqual(zombie_children(h.proc.pid), [])

        h.stop()
        self.assertEqual(h.proc.returncode, 0)
        self.assertEqual(pids_running(exe), [pid], "the game outlives the launcher")

    def test_a_game_under_a_linked_folder_is_seen_running_and_closed(self):
        exe = self.add_game()
        linked = self.root / "Linked"
        linked.symlink_to(exe.parent)
        self.set_value("Demo", "InstallLocation", str(linked))
        self.set_value("Demo", "DisplayIcon", f'"{linked / exe.name}",0')
        h = self.host()
        self.assertIsNone(h.ok("game_launch", {"productName": "Demo"}))
        wait_until("the game shows as running", lambda: h.ok("game_local", {"productName": "Demo"})["running"], WAIT)
        self.assertEqual(h.ok("game_local", {"productName": "Demo"})["exe"], str(linked / exe.name))
        self.assertEqual(h.error("game_launch", {"productName": "Demo"}), "เกมนี้เปิดอยู่แล้ว")
        self.assertEqual(len(self.started_pids(exe)), 1, "no second copy")
        self.assertEqual(h.error("game_install", {"gameId": "demo", "productName": "Demo",
                                                  "updater": "https://127.0.0.1:9/m", "pubkey": "k"}),
                         "ปิดเกมก่อนแล้วค่อยอัปเดต")
        self.assertIs(h.ok("game_close", {"productName": "Demo"}), True)
        self.assertEqual(pids_running(exe), [])

    def test_an_entry_as_installers_write_it_starts_and_closes_its_own_game(self):
        # A sequel's folder beside the first game's, whose name ends in ",2";
        # its entry in expandable strings, with the uninstaller as its icon.
        first = self.add_game(product="Ico", exe_name="game.exe")
        folder = self.root / "Games" / "Ico,2"
        folder.mkdir()
        sequel, uninstaller = folder / "game.exe", folder / "uninstall.exe"
        shutil.copy(GAME, sequel)
        shutil.copy(GAME, uninstaller)
        for hive in ("HKCU", "HKLM"):
            with self.subTest(hive):
                self.reg("delete", f"HKCU\\{UNINSTALL}Ico 2", "/f", check=False)
                for name, data in [("InstallLocation", "%QV_GAMES%/Ico,2"),
                                   ("DisplayIcon", '"%QV_GAMES%/Ico,2/uninstall.exe",0'),
                                   ("UninstallString", '"%QV_GAMES%/Ico,2/uninstall.exe" /S')]:
                    self.set_value("Ico 2", name, data, hive, "REG_EXPAND_SZ")
                h = self.host(dict(self.env, QV_GAMES=str(self.root / "Games")))
                self.assertIsNone(h.ok("game_launch", {"productName": "Ico"}))
                wait_until("the first game runs", lambda: pids_running(first), WAIT)
                which = {"productName": "Ico 2", "exe": "game.exe"}
                self.assertEqual(h.ok("game_local", which), {
                    "installed": True, "version": None, "dir": str(folder), "exe": str(sequel),
                    "uninstaller": str(uninstaller), "running": False})
                self.assertIsNone(h.ok("game_launch", which))
                wait_until("the sequel noted its start", lambda: self.started_pids(sequel), WAIT)
                self.assertEqual(pids_running(sequel), self.started_pids(sequel))
                self.assertEqual(pids_running(uninstaller), [], "the uninstaller was not started")
                wait_until("the sequel shows as running", lambda: h.ok("game_local", which)["running"], WAIT)
                self.assertIs(h.ok("game_close", which), True)
                self.assertEqual(pids_running(sequel), [])
                self.assertEqual(len(pids_running(first)), 1, "the first game runs on")
                self.assertIs(h.ok("game_close", {"productName": "Ico"}), True)
                (folder / "started").unlink()

    def test_launch_failures(self):
        h = self.host()
        self.assertEqual(h.error("game_launch", {"productName": "Demo", "exe": "demo.exe"}), "ยังไม่ได้ติดตั้งเกมนี้")
        exe = self.add_game(icon=False)
        self.assertEqual(h.error("game_launch", {"productName": "Demo", "exe": None}), "ยังไม่ได้ติดตั้งเกมนี้")
        exe.chmod(0o644)
        self.assertEqual(h.error("game_launch", {"productName": "Demo", "exe": "demo.exe"}),
                         "เปิดเกมไม่ได้: Permission denied")
        self.assertEqual(zombie_children(h.proc.pid), [])


class Close(GamesTest):
    def test_close_ends_a_game_that_obeys(self):
        exe = self.add_game()
        h = self.host()
        self.assertIs(h.ok("game_close", {"productName": "Demo", "exe": "demo.exe"}), False, "not running")
        self.assertIs(h.ok("game_close", {"productName": "Other", "exe": "demo.exe"}), False, "not installed")
        self.assertIsNone(h.ok("game_launch", {"productName": "Demo"}))
        # A status read within a second of the launch may reuse the list from before it.
        wait_until("the game shows as running", lambda: h.ok("game_local", {"productName": "Demo"})["running"], WAIT)
        self.assertIs(h.ok("game_close", {"productName": "Demo"}), True)
        self.assertEqual(pids_running(exe), [])

    def test_close_forces_a_game_that_ignores_the_plain_end(self):
        exe = self.add_game(exe_name="stubborn.exe")
        h = self.host()
        self.assertIsNone(h.ok("game_launch", {"productName": "Demo"}))
        # A status read within a second of the launch may reuse the list from before it.
        wait_until("the game shows as running", lambda: h.ok("game_local", {"productName": "Demo"})["running"], WAIT)
        self.assertIs(h.ok("game_close", {"productName": "Demo"}), True)
        self.assertEqual(pids_running(exe), [])

    def test_close_gives_up_after_the_forced_pass(self):
        exe = self.add_game(product="Demo Game", exe_name="stubborn.exe")
        again = Respawner(exe)
        self.respawners.append(again)
        wait_until("the game runs", lambda: pids_running(exe), WAIT)
        h = self.host()
        self.assertEqual(h.error("game_close", {"productName": "Demo Game"}),
                         "ปิด Demo Game ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่")
        self.assertEqual(again.deaths, [-signal.SIGKILL], "the plain pass left it, the forced pass ended it once")


class Uninstall(GamesTest):
    def test_uninstall_waits_for_the_entry_to_go(self):
        self.add_game(product="Demo Game")
        script = self.add_uninstaller("Demo Game", '(sleep 1; "$REG" delete "$KEY" /f) >/dev/null 2>&1 &\nexit 0\n')
        h = self.host()
        self.assertEqual(h.ok("game_uninstall", {"productName": "Demo Game", "exe": "demo.exe"}), not_installed())
        ran = (script.parent / "uninstall-ran").read_text().splitlines()
        self.assertEqual(ran, [str(self.root / "work"), "/S"], "the launcher's folder, the bare path and /S only")
        self.assertEqual(zombie_children(h.proc.pid), [])

    def test_uninstall_answers_the_state_when_the_entry_stays(self):
        exe = self.add_game()
        self.add_uninstaller("Demo", "exit 0\n")
        h = self.host()
        state = h.ok("game_uninstall", {"productName": "Demo", "exe": "demo.exe"})
        self.assertEqual((state["installed"], state["exe"]), (True, str(exe)))

    def test_uninstall_failures(self):
        exe = self.add_game()
        h = self.host()
        self.assertEqual(h.error("game_uninstall", {"productName": "Other"}), "ไม่พบตัวถอนการติดตั้ง")
        self.assertEqual(h.error("game_uninstall", {"productName": "Demo"}), "ไม่พบตัวถอนการติดตั้ง")

        self.set_value("Demo", "UninstallString", str(self.root / "missing-uninstaller"))
        self.assertEqual(h.error("game_uninstall", {"productName": "Demo"}),
                         "เปิดตัวถอนการติดตั้งไม่ได้: No such file or directory")
        self.set_value("Demo", "UninstallString", "uninstall.sh")
        self.assertEqual(h.error("game_uninstall", {"productName": "Demo"}),
                         "เปิดตัวถอนการติดตั้งไม่ได้: No such file or directory", "a relative path is never run")

        script = self.add_uninstaller("Demo", '"$REG" delete "$KEY" /f\nexit 2\n')
        self.assertEqual(h.error("game_uninstall", {"productName": "Demo"}), "ถอนการติดตั้งไม่สำเร็จ")
        self.assertEqual(h.ok("game_local", {"productName": "Demo"}), not_installed(), "what it did stays done")

        self.add_game()
        self.add_uninstaller("Demo", "exit 0\n")
        (script.parent / "uninstall-ran").unlink()
        self.assertIsNone(h.ok("game_launch", {"productName": "Demo"}))
        wait_until("the game runs", lambda: h.ok("game_local", {"productName": "Demo"})["running"], WAIT)
        self.assertEqual(h.error("game_uninstall", {"productName": "Demo"}), "ปิดเกมก่อนแล้วค่อยถอนการติดตั้ง")
        self.assertFalse((script.parent / "uninstall-ran").exists(), "the uninstaller was not started")
        self.assertEqual(len(pids_running(exe)), 1)


class Shortcuts(GamesTest):
    def setUp(self):
        super().setUp()
        self.folders = [self.root / "home" / "Desktop", self.root / "Public" / "Desktop",
                        self.root / "AppData" / "applications", self.root / "ProgramData" / "applications"]
        for f in self.folders:
            f.mkdir(parents=True)
        self.env.update(PUBLIC=str(self.root / "Public"), APPDATA=str(self.root / "AppData"),
                        ProgramData=str(self.root / "ProgramData"))

    def put(self, folder, name):
        (self.folders[folder] / name).write_text("shortcut")

    def present(self):
        return sorted(f"{i}/{p.name}" for i, f in enumerate(self.folders) for p in f.iterdir())

    def test_shortcuts_named_after_games_are_deleted_from_the_four_folders(self):
        for i in range(4):
            self.put(i, "Demo.lnk")
        self.put(0, "Other.lnk")
        self.put(0, "Demo.lnk.bak")
        (self.folders[1] / "Another.lnk").mkdir()
        (self.folders[2] / "Sub").mkdir()
        (self.folders[2] / "Sub" / "Another.lnk").write_text("deeper")
        h = self.host()
        self.assertEqual(h.ok("games_hide_shortcuts", {"productNames": ["Demo", "Another", "Missing"]}), 4)
        self.assertEqual(self.present(), ["0/Demo.lnk.bak", "0/Other.lnk", "1/Another.lnk", "2/Sub"],
                         "a folder named like a shortcut and subfolders are left alone")
        self.assertEqual(h.ok("games_hide_shortcuts", {"productNames": []}), 0)

    def test_refused_names_touch_nothing(self):
        for name in ["...lnk", "  .lnk", ".lnk", "a..b.lnk"]:
            self.put(0, name)
        (self.root / "home" / "x.lnk").write_text("outside")
        h = self.host()
        for name in ["..", "  ", "", "a..b", "../x", "sub/x", "C:x", "a*b", 'a"b', "a|b", "a\\b"]:
            self.assertEqual(h.ok("games_hide_shortcuts", {"productNames": [name]}), 0, name)
        self.assertEqual(len(self.present()), 4)
        self.assertTrue((self.root / "home" / "x.lnk").exists())

    def test_names_are_not_trimmed_and_only_the_first_64_count(self):
        self.put(0, "Demo .lnk")
        self.put(0, "Demo.lnk")
        names = [f"g{i}" for i in range(70)]
        for n in names:
            self.put(2, n + ".lnk")
        h = self.host()
        self.assertEqual(h.ok("games_hide_shortcuts", {"productNames": ["Demo "]}), 1)
        self.assertEqual(self.present()[0], "0/Demo.lnk")
        self.assertEqual(h.ok("games_hide_shortcuts", {"productNames": names}), 64)
        self.assertEqual(self.present(), ["0/Demo.lnk"] + sorted(f"2/g{i}.lnk" for i in range(64, 70)))

    def test_an_unset_or_broken_folder_variable_skips_its_folder(self):
        for i in range(4):
            self.put(i, "Demo.lnk")
        env = {k: v for k, v in self.env.items() if k != "PUBLIC"}
        h = self.host(env)
        self.assertEqual(h.ok("games_hide_shortcuts", {"productNames": ["Demo"]}), 3)
        self.assertEqual(self.present(), ["1/Demo.lnk"])

        broken = self.root / os.fsdecode(b"Broken\xff")  # a folder name that is not UTF-8
        (broken / "applications").mkdir(parents=True)
        (broken / "applications" / "Demo.lnk").write_text("shortcut")
        env = {os.fsencode(k): os.fsencode(v) for k, v in self.env.items()}
        env[b"ProgramData"] = os.fsencode(str(broken))
        h = self.host(env)
        self.assertEqual(h.ok("games_hide_shortcuts", {"productNames": ["Demo"]}), 1, "the all-users desktop only")
        self.assertTrue((broken / "applications" / "Demo.lnk").exists(), "a variable that is not text is skipped")


if __name__ == "__main__":
    unittest.main()
