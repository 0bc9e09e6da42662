"""Installed games through the host, on either platform (platforms.py):
the state from the Uninstall entry and the process list, launch, close,
uninstall, shortcut clean-up. On Linux with its stand-ins (a real game
program, uninstallers that are scripts changing the registry through qv-reg,
shortcut files in private folders); under Wine with real Windows programs
(tests/wine/programs), entries written with Wine's reg.exe in either hive,
and Thai names in the games and in the user's folders. Where Wine differs
from Windows, the test says so. The fixtures are in games_fixture.py."""
import os
import shutil
import signal
import subprocess
import threading
import time
import unittest

from games_fixture import WAIT, GamesTestCase, not_installed, on_linux, on_wine, pids_running, zombie_children
from harness import proc_stat, wait_until
from platforms import THAI_PROFILE, UNINSTALL

# What a batch file that cmd could not be handed unchanged is refused with.
CMD_CANNOT_PASS = "ที่อยู่หรืออาร์กิวเมนต์ของไฟล์ .bat/.cmd นี้มีอักขระที่ cmd ส่งต่อให้ไม่ได้"


class BatchFiles:
    """Windows: batch files in folders whose names cmd reads as its own
    (operators, a variable), with decoys where cmd's reading of an unquoted
    line leads: C:\\Games\\A.exe and <working folder>\\B\\uninst.bat.exe, both
    the recorder, which notes any start of theirs."""

    def __init__(self, case):
        self.case = case
        games = case.platform.games_folder()
        games.mkdir(parents=True, exist_ok=True)
        recorder = case.platform.program("qv-recorder.exe")
        shutil.copy(recorder, games / "A.exe")
        (case.root / "work" / "B").mkdir(exist_ok=True)
        shutil.copy(recorder, case.root / "work" / "B" / "uninst.bat.exe")

    def script(self, folder, name, body):
        """A batch file in games/`folder` that notes its arguments and
        working folder in "ran" beside it, then runs `body`."""
        path = self.case.platform.games_folder() / folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        # In quotes: the folder's own "&" is plain text to echo too.
        path.write_text('@echo off\r\necho "%CD%|%*"> "%~dp0ran"\r\n' + body, newline="")
        return path

    def ran(self, script):
        """(working folder, arguments) the script noted; None before it ran."""
        text = (script.parent / "ran").read_text().strip().strip('"') if (script.parent / "ran").exists() else ""
        return tuple(text.split("|", 1)) if "|" in text else None

    def decoys_started(self):
        return self.case.platform.recorded_starts()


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


class LocalState(GamesTestCase):
    @on_linux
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

    @on_linux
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

    @on_linux
    def test_a_list_younger_than_a_second_is_reused(self):
        exe = self.add_game()
        h = self.host()
        began = time.monotonic()
        self.assertFalse(h.ok("game_local", {"productName": "Demo"})["running"])  # refreshes the list
        game = subprocess.Popen([str(exe)], cwd=str(exe.parent))
        try:
            wait_until("the game runs", lambda: pids_running(exe), WAIT)
            running = h.ok("game_local", {"productName": "Demo"})["running"]
            # The host's refresh and its second look both lie inside this
            # span: under a second here is under a second there.
            elapsed = time.monotonic() - began
            if elapsed < 1.0:
                self.assertFalse(running, "a game started since the last refresh is not seen yet")
            wait_until("seen once the list is old",
                       lambda: h.ok("game_local", {"productName": "Demo"})["running"], WAIT)
        finally:
            game.kill()
            game.wait()
        if elapsed >= 1.0:
            self.skipTest("the game took %.1f s to start, so the list was a second old before the second look: "
                          "its reuse could not be shown" % elapsed)

    @on_wine
    def test_entries_of_either_hive_give_the_full_record_and_the_user_comes_first(self):
        h = self.host()
        for hive in ("HKCU", "HKLM"):
            with self.subTest(hive):
                product = f"Demo {hive}"
                exe = self.add_game(product, hive=hive)
                self.set_value(product, "UninstallString", '"C:\\Games\\Un,0\\uninstall.exe" /S', hive)
                self.assertEqual(h.ok("game_local", {"productName": product.upper(), "exe": "demo.exe"}), {
                    "installed": True, "version": "1.0.0", "dir": self.win(exe.parent), "exe": self.win(exe),
                    "uninstaller": "C:\\Games\\Un,0\\uninstall.exe", "running": False})
        self.set_value("Demo HKLM", "DisplayVersion", "9.9.9", "HKCU")
        self.assertEqual(h.ok("game_local", {"productName": "Demo HKLM"})["version"], "9.9.9",
                         "a key in the user's hive wins, even with one value")
        self.assertEqual(h.ok("game_local", {"productName": "Demo HKLM"})["exe"], None)
        self.assertEqual(h.ok("game_local", {"productName": "Nothing"}), not_installed())


class Launch(GamesTestCase):
    @on_linux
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

    @on_linux
    def test_a_game_under_a_linked_folder_is_seen_running_and_closed(self):
        exe = self.add_game()
        linked = self.root / "Linked"
        linked.symlink_to(exe.parent)
        self.set_value("Demo", "InstallLocation", str(linked))
        self.set_value("Demo", "DisplayIcon", f'"{linked / exe.name}",0')
        h = self.host()
        self.launch_until_running(h)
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
        # its entry in expandable strings, with the uninstaller as its icon
        # (on Windows in another letter case, from %SystemDrive%).
        first = self.add_game("Ico", exe_name="game.exe")
        sequel = self.add_game("Ico,2", exe_name="game.exe", icon=False)
        if self.linux:
            uninstaller = sequel.parent / "uninstall.exe"
            shutil.copy(sequel, uninstaller)
            env = dict(self.env, QV_GAMES=str(self.platform.games_folder()))
            games, sep, icon = "%QV_GAMES%", "/", "Ico,2/uninstall.exe"
            uninstaller_ran = lambda: self.running(uninstaller)  # noqa: E731
        else:
            uninstaller = self.add_uninstaller("Ico,2", entry="keep")
            env = None
            games, sep, icon = "%SystemDrive%" + self.win(sequel.parent.parent)[2:], "\\", "ICO,2\\Uninstall.exe"
            uninstaller_ran = lambda: (uninstaller.parent / "uninstall-ran").exists()  # noqa: E731
        values = [("InstallLocation", f"{games}{sep}Ico,2"),
                  ("DisplayIcon", f'"{games}{sep}{icon}",0'),
                  ("UninstallString", f'"{games}{sep}Ico,2{sep}uninstall.exe" /S')]
        for hive in ("HKCU", "HKLM"):
            with self.subTest(hive):
                self.reg("delete", f"HKCU\\{UNINSTALL}Ico 2", "/f", check=False)
                for name, data in values:
                    self.set_value("Ico 2", name, data, hive, "REG_EXPAND_SZ")
                h = self.host(env)
                self.assertIsNone(h.ok("game_launch", {"productName": "Ico"}))
                wait_until("the first game runs", lambda: self.running(first), WAIT)
                which = {"productName": "Ico 2", "exe": "game.exe"}
                self.assertEqual(h.ok("game_local", which), {
                    "installed": True, "version": None, "dir": self.win(sequel.parent), "exe": self.win(sequel),
                    "uninstaller": self.win(uninstaller), "running": False})
                self.assertIsNone(h.ok("game_launch", which))
                wait_until("the sequel noted its start", lambda: self.started_pids(sequel), WAIT)
                self.assertEqual(self.running(sequel), self.started_pids(sequel))
                self.assertFalse(uninstaller_ran(), "the uninstaller was not started")
                wait_until("the sequel shows as running", lambda: h.ok("game_local", which)["running"], WAIT)
                self.assertIs(h.ok("game_close", which), True)
                self.assertEqual(self.running(sequel), [])
                self.assertEqual(len(self.running(first)), 1, "the first game runs on")
                self.assertIs(h.ok("game_close", {"productName": "Ico"}), True)
                (sequel.parent / "started").unlink()

    @on_linux
    def test_launch_failures(self):
        h = self.host()
        self.assertEqual(h.error("game_launch", {"productName": "Demo", "exe": "demo.exe"}), "ยังไม่ได้ติดตั้งเกมนี้")
        exe = self.add_game(icon=False)
        self.assertEqual(h.error("game_launch", {"productName": "Demo", "exe": None}), "ยังไม่ได้ติดตั้งเกมนี้")
        exe.chmod(0o644)
        self.assertEqual(h.error("game_launch", {"productName": "Demo", "exe": "demo.exe"}),
                         "เปิดเกมไม่ได้: Permission denied")
        self.assertEqual(zombie_children(h.proc.pid), [])

    @on_wine
    def test_launch_is_seen_by_its_path_in_any_letter_case_and_closes_politely(self):
        exe = self.add_game("Demo Game")
        h = self.host()
        which = {"productName": "Demo Game", "exe": "demo.exe"}
        self.assertEqual(h.error("game_launch", {"productName": "Other"}), "ยังไม่ได้ติดตั้งเกมนี้")
        self.assertIsNone(h.ok("game_launch", which))
        wait_until("the game noted its start in its own folder", lambda: self.started_pids(exe), WAIT)
        self.assertEqual(self.running(exe), self.started_pids(exe))
        wait_until("the game shows as running", lambda: h.ok("game_local", which)["running"], WAIT)
        self.set_value("Demo Game", "DisplayIcon", f'"{self.win(exe).upper()}",0')
        self.assertEqual(h.ok("game_local", which)["exe"], self.win(exe).upper())
        self.assertTrue(h.ok("game_local", which)["running"], "matched in another letter case")
        self.assertEqual(h.error("game_launch", which), "เกมนี้เปิดอยู่แล้ว")
        self.assertEqual(len(self.started_pids(exe)), 1, "no second copy")

        self.assertIs(h.ok("game_close", which), True)
        self.assertTrue((exe.parent / "closed").exists(), "ended by the polite request")
        self.assertEqual(self.running(exe), [])
        self.assertIs(h.ok("game_close", which), False, "not running")


    @on_wine
    def test_a_batch_game_runs_itself_in_its_folder_or_is_refused(self):
        batch = BatchFiles(self)
        play = batch.script("A&B", "play.bat", "")
        self.set_value("Demo", "InstallLocation", self.win(play.parent))
        h = self.host()
        self.assertIsNone(h.ok("game_launch", {"productName": "Demo", "exe": "play.bat"}))
        wait_until("the batch file ran", lambda: batch.ran(play), WAIT)
        self.assertEqual(batch.ran(play), (self.win(play.parent), ""))
        self.assertEqual(batch.decoys_started(), [])

        expanded = batch.script("X %PATH% Y", "play.cmd", "")
        self.set_value("Demo", "InstallLocation", self.win(expanded.parent))
        self.assertEqual(h.error("game_launch", {"productName": "Demo", "exe": "play.cmd"}),
                         "เปิดเกมไม่ได้: " + CMD_CANNOT_PASS)
        self.assertIsNone(batch.ran(expanded))

    @on_wine
    def test_a_file_that_is_no_program_fails_with_the_system_text(self):
        exe = self.add_game()
        exe.write_text("not a program")
        error = self.host().error("game_launch", {"productName": "Demo"})
        self.assertTrue(error.startswith("เปิดเกมไม่ได้: ") and len(error) > len("เปิดเกมไม่ได้: "), error)


class Close(GamesTestCase):
    @on_linux
    def test_close_ends_a_game_that_obeys(self):
        exe = self.add_game()
        h = self.host()
        self.assertIs(h.ok("game_close", {"productName": "Demo", "exe": "demo.exe"}), False, "not running")
        self.assertIs(h.ok("game_close", {"productName": "Other", "exe": "demo.exe"}), False, "not installed")
        self.launch_until_running(h)
        self.assertIs(h.ok("game_close", {"productName": "Demo"}), True)
        self.assertEqual(pids_running(exe), [])

    @on_linux
    def test_close_forces_a_game_that_ignores_the_plain_end(self):
        exe = self.add_game(exe_name="stubborn.exe")
        h = self.host()
        self.launch_until_running(h)
        self.assertIs(h.ok("game_close", {"productName": "Demo"}), True)
        self.assertEqual(pids_running(exe), [])

    @on_linux
    def test_close_gives_up_after_the_forced_pass(self):
        exe = self.add_game(product="Demo Game", exe_name="stubborn.exe")
        again = Respawner(exe)
        self.respawners.append(again)
        wait_until("the game runs", lambda: pids_running(exe), WAIT)
        h = self.host()
        self.assertEqual(h.error("game_close", {"productName": "Demo Game"}),
                         "ปิด Demo Game ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่")
        self.assertEqual(again.deaths, [-signal.SIGKILL], "the plain pass left it, the forced pass ended it once")

    @on_wine
    def test_a_game_that_ignores_the_polite_request(self):
        exe = self.add_game("Demo", exe_name="stubborn.exe")
        h = self.host()
        self.launch_until_running(h)
        # Wine's taskkill refuses "/T", so the forced pass ("/T /F") cannot
        # end it here as it does on Windows; what shows is the launcher giving
        # up with its text after both passes.
        self.assertEqual(h.error("game_close", {"productName": "Demo"}),
                         "ปิด Demo ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่")
        self.assertFalse((exe.parent / "closed").exists())
        self.assertEqual(len(self.running(exe)), 1)


class Uninstall(GamesTestCase):
    @on_linux
    def test_uninstall_waits_for_the_entry_to_go(self):
        self.add_game(product="Demo Game")
        script = self.add_uninstaller_script("Demo Game", '(sleep 1; "$REG" delete "$KEY" /f) >/dev/null 2>&1 &\nexit 0\n')
        h = self.host()
        self.assertEqual(h.ok("game_uninstall", {"productName": "Demo Game", "exe": "demo.exe"}), not_installed())
        ran = (script.parent / "uninstall-ran").read_text().splitlines()
        self.assertEqual(ran, [str(self.root / "work"), "/S"], "the launcher's folder, the bare path and /S only")
        self.assertEqual(zombie_children(h.proc.pid), [])

    @on_linux
    def test_uninstall_answers_the_state_when_the_entry_stays(self):
        exe = self.add_game()
        self.add_uninstaller_script("Demo", "exit 0\n")
        h = self.host()
        state = h.ok("game_uninstall", {"productName": "Demo", "exe": "demo.exe"})
        self.assertEqual((state["installed"], state["exe"]), (True, str(exe)))

    @on_linux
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

        script = self.add_uninstaller_script("Demo", '"$REG" delete "$KEY" /f\nexit 2\n')
        self.assertEqual(h.error("game_uninstall", {"productName": "Demo"}), "ถอนการติดตั้งไม่สำเร็จ")
        self.assertEqual(h.ok("game_local", {"productName": "Demo"}), not_installed(), "what it did stays done")

        self.add_game()
        self.add_uninstaller_script("Demo", "exit 0\n")
        (script.parent / "uninstall-ran").unlink()
        self.launch_until_running(h)
        self.assertEqual(h.error("game_uninstall", {"productName": "Demo"}), "ปิดเกมก่อนแล้วค่อยถอนการติดตั้ง")
        self.assertFalse((script.parent / "uninstall-ran").exists(), "the uninstaller was not started")
        self.assertEqual(len(pids_running(exe)), 1)

    @on_wine
    def test_the_uninstaller_runs_as_its_bare_path_and_slash_s_and_the_entry_is_waited_for(self):
        self.add_game("Demo Game")
        uninstaller = self.add_uninstaller("Demo Game", entry="after")
        h = self.host()
        self.assertEqual(h.ok("game_uninstall", {"productName": "Demo Game", "exe": "demo.exe"}), not_installed())
        ran = (uninstaller.parent / "uninstall-ran").read_text().splitlines()
        self.assertEqual(ran[1:], ["/S"], "the bare path and /S only")
        # Its raw line: "/S" bare after the path, as the installer formats read it.
        self.assertEqual(self.platform.recorded_starts("qv-test-uninstaller.cmdline"), [(self.win(uninstaller), "/S")])
        self.assertEqual(self.platform.local_path(ran[0]).resolve(), (self.root / "work").resolve(),
                         "in the launcher's own working folder")

    @on_wine
    def test_a_batch_uninstaller_runs_itself_with_slash_s_or_is_refused(self):
        batch = BatchFiles(self)
        key = f"HKCU\\{UNINSTALL}Demo"
        script = batch.script("A&B", "uninst.bat", f'C:\\windows\\system32\\reg.exe delete "{key}" /f >nul\r\n')
        self.set_value("Demo", "UninstallString", f'"{self.win(script)}"')
        h = self.host()
        self.assertEqual(h.ok("game_uninstall", {"productName": "Demo"}), not_installed())
        self.assertEqual(batch.ran(script)[1], "/S")
        self.assertEqual(batch.decoys_started(), [])

        # cmd would put the value of PATH in the place of %PATH%, quoted or not.
        expanded = batch.script("X %PATH% Y", "uninst.cmd", "")
        self.set_value("Demo", "UninstallString", f'"{self.win(expanded)}"')
        self.assertEqual(h.error("game_uninstall", {"productName": "Demo"}),
                         "เปิดตัวถอนการติดตั้งไม่ได้: " + CMD_CANNOT_PASS)
        self.assertIsNone(batch.ran(expanded))

    @on_wine
    def test_outcomes(self):
        exe = self.add_game()
        h = self.host()
        self.assertEqual(h.error("game_uninstall", {"productName": "Other"}), "ไม่พบตัวถอนการติดตั้ง")
        self.assertEqual(h.error("game_uninstall", {"productName": "Demo"}), "ไม่พบตัวถอนการติดตั้ง")
        self.set_value("Demo", "UninstallString", "C:\\Games\\missing-uninstaller.exe")
        error = h.error("game_uninstall", {"productName": "Demo"})
        self.assertTrue(error.startswith("เปิดตัวถอนการติดตั้งไม่ได้: ") and len(error) > 27, error)

        self.add_uninstaller("Demo", entry="keep")
        state = h.ok("game_uninstall", {"productName": "Demo", "exe": "demo.exe"})
        self.assertEqual((state["installed"], state["exe"]), (True, self.win(exe)), "the entry stayed")

        self.add_uninstaller("Demo", entry="before", exit_code=2)
        self.assertEqual(h.error("game_uninstall", {"productName": "Demo"}), "ถอนการติดตั้งไม่สำเร็จ")
        self.assertEqual(h.ok("game_local", {"productName": "Demo"}), not_installed(), "what it did stays done")

        self.add_game()
        uninstaller = self.add_uninstaller("Demo", entry="after")
        (uninstaller.parent / "uninstall-ran").unlink()
        self.launch_until_running(h)
        self.assertEqual(h.error("game_uninstall", {"productName": "Demo"}), "ปิดเกมก่อนแล้วค่อยถอนการติดตั้ง")
        self.assertFalse((uninstaller.parent / "uninstall-ran").exists(), "the uninstaller was not started")


class Shortcuts(GamesTestCase):
    def setUp(self):
        super().setUp()
        if not self.linux:
            return
        # The four folders the Linux host reads, each named by its variable.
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

    @on_linux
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

    @on_linux
    def test_refused_names_touch_nothing(self):
        for name in ["...lnk", "  .lnk", ".lnk", "a..b.lnk"]:
            self.put(0, name)
        (self.root / "home" / "x.lnk").write_text("outside")
        h = self.host()
        for name in ["..", "  ", "", "a..b", "../x", "sub/x", "C:x", "a*b", 'a"b', "a|b", "a\\b"]:
            self.assertEqual(h.ok("games_hide_shortcuts", {"productNames": [name]}), 0, name)
        self.assertEqual(len(self.present()), 4)
        self.assertTrue((self.root / "home" / "x.lnk").exists())

    @on_linux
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

    @on_linux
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

    @on_wine
    def test_thai_names_go_from_a_desktop_in_a_thai_profile(self):
        desktop = self.platform.move_folder("desktop", self.platform.drive_c / "users" / THAI_PROFILE / "Desktop")
        for name in ("เกมทดสอบ ๑", "Café Racer", "อื่น"):
            (desktop / f"{name}.lnk").write_text("shortcut")
        h = self.host()
        self.assertEqual(h.ok("games_hide_shortcuts", {"productNames": ["เกมทดสอบ ๑", "Café Racer"]}), 2)
        self.assertEqual(sorted(p.name for p in desktop.iterdir()), ["อื่น.lnk"])

    @on_wine
    def test_links_named_after_games_go_from_the_desktops_and_start_menus(self):
        drive_c = self.platform.drive_c
        folders = [self.platform.folder("desktop"), drive_c / "users" / "Public" / "Desktop",
                   self.platform.folder("start_menu"),
                   drive_c / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs"]
        for f in folders:
            f.mkdir(parents=True, exist_ok=True)
            (f / "Demo.lnk").write_text("shortcut")
        (folders[0] / "Other.lnk").write_text("shortcut")
        (folders[2] / "Sub").mkdir()
        (folders[2] / "Sub" / "Demo.lnk").write_text("deeper")
        h = self.host()
        self.assertEqual(h.ok("games_hide_shortcuts", {"productNames": ["Demo", "Missing", "..\\x"]}), 4)
        self.assertEqual([(f / "Demo.lnk").exists() for f in folders], [False] * 4)
        self.assertTrue((folders[0] / "Other.lnk").exists())
        self.assertTrue((folders[2] / "Sub" / "Demo.lnk").exists(), "subfolders are left alone")


if __name__ == "__main__":
    unittest.main()
