"""Installed games through the Windows host under Wine, with real Windows
programs (tests/wine/programs): Uninstall entries written with Wine's reg.exe
in either hive, launch, the process list by full path, close, uninstall
with a Windows uninstaller, shortcut clean-up, reveal in Explorer (a
recorder in Explorer's place) and the saved session as other Windows
programs seal it, with Thai names in the games and in the user's folders.
What the Linux suite shows with its stand-ins (tests/games) is shown here on
the platform itself; where Wine differs from Windows, the test says so."""

import json
import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "host"))
from harness import PLATFORM_NAME, HostTestCase, QvHost, make_platform, wait_until  # noqa: E402
from platforms import UNINSTALL  # noqa: E402
from test_launcher_update import split_windows_command_line  # noqa: E402

# A user whose profile folder has a Thai name, as most of the players have.
THAI_PROFILE = "สมชาย ใจดี"

NOT_INSTALLED = {"installed": False, "version": None, "dir": None, "exe": None, "uninstaller": None, "running": False}
WAIT = 30  # seconds; only a hung test waits this long


@unittest.skipUnless(PLATFORM_NAME == "wine", "drives the Windows host")
class WindowsTestCase(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-win-test-"))
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.platform = make_platform(self.folder)
        # Ends the prefix's server, and so every game left running.
        self.addCleanup(self.platform.stop)
        self.hosts = []
        self.addCleanup(lambda: [h.stop() for h in self.hosts])

    def host(self):
        h = QvHost(self.folder, [], self.platform)
        self.hosts.append(h)
        return h

    def win(self, path):
        return self.platform.host_path(path)

    def set_value(self, product, name, data, hive="HKCU", kind="REG_SZ"):
        self.platform.reg("add", f"{hive}\\{UNINSTALL}{product}", "/v", name, "/t", kind, "/d", data, "/f")

    def add_game(self, product="Demo", exe_name="demo.exe", hive="HKCU", version="1.0.0", icon=True):
        """The Windows test game in its own folder with its Uninstall entry;
        its path on this side."""
        folder = self.platform.games_folder() / product
        folder.mkdir(parents=True, exist_ok=True)
        exe = folder / exe_name
        shutil.copy(self.platform.program("qv-test-game.exe"), exe)
        self.set_value(product, "DisplayVersion", version, hive)
        # Installers write the folder as either text kind; HKLM's games here get the expandable one.
        self.set_value(product, "InstallLocation", self.win(folder), hive,
                       "REG_EXPAND_SZ" if hive == "HKLM" else "REG_SZ")
        if icon:
            self.set_value(product, "DisplayIcon", f'"{self.win(exe)}",0', hive)
        return exe

    def add_uninstaller(self, product, entry, exit_code=0, hive="HKCU"):
        """The Windows test uninstaller beside the game, stored with
        arguments of its own; `entry`: when it deletes the Uninstall entry
        ("before" or "after" its exit, or "keep")."""
        folder = self.platform.games_folder() / product
        exe = folder / "uninstall.exe"
        shutil.copy(self.platform.program("qv-test-uninstaller.exe"), exe)
        (folder / "uninstall.cfg").write_text(f"hive={hive}\nkey={UNINSTALL}{product}\nentry={entry}\n"
                                              f"files=keep\nexit={exit_code}\n")
        self.set_value(product, "UninstallString", f'"{self.win(exe)}" /S --keep-settings', hive)
        return exe

    def running(self, exe):
        """Process ids of `exe`, by the full path Windows gives."""
        listed = self.platform.run(self.platform.program("qv-list-processes.exe")).stdout
        rows = [line.split("\t", 1) for line in listed.splitlines() if "\t" in line]
        return [int(pid) for pid, path in rows if path.lower() == self.win(exe).lower()]

    def started(self, exe):
        noted = exe.parent / "started"
        return [int(x) for x in noted.read_text().split()] if noted.exists() else []


class LocalState(WindowsTestCase):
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
        self.assertEqual(h.ok("game_local", {"productName": "Nothing"}), NOT_INSTALLED)


class LaunchAndClose(WindowsTestCase):
    def test_launch_is_seen_by_its_path_in_any_letter_case_and_closes_politely(self):
        exe = self.add_game("Demo Game")
        h = self.host()
        which = {"productName": "Demo Game", "exe": "demo.exe"}
        self.assertEqual(h.error("game_launch", {"productName": "Other"}), "ยังไม่ได้ติดตั้งเกมนี้")
        self.assertIsNone(h.ok("game_launch", which))
        wait_until("the game noted its start in its own folder", lambda: self.started(exe), WAIT)
        self.assertEqual(self.running(exe), self.started(exe))
        wait_until("the game shows as running", lambda: h.ok("game_local", which)["running"], WAIT)
        self.set_value("Demo Game", "DisplayIcon", f'"{self.win(exe).upper()}",0')
        self.assertEqual(h.ok("game_local", which)["exe"], self.win(exe).upper())
        self.assertTrue(h.ok("game_local", which)["running"], "matched in another letter case")
        self.assertEqual(h.error("game_launch", which), "เกมนี้เปิดอยู่แล้ว")
        self.assertEqual(len(self.started(exe)), 1, "no second copy")

        self.assertIs(h.ok("game_close", which), True)
        self.assertTrue((exe.parent / "closed").exists(), "ended by the polite request")
        self.assertEqual(self.running(exe), [])
        self.assertIs(h.ok("game_close", which), False, "not running")

    def test_a_game_that_ignores_the_polite_request(self):
        exe = self.add_game("Demo", exe_name="stubborn.exe")
        h = self.host()
        self.assertIsNone(h.ok("game_launch", {"productName": "Demo"}))
        wait_until("the game shows as running", lambda: h.ok("game_local", {"productName": "Demo"})["running"], WAIT)
        # Wine's taskkill refuses "/T", so the forced pass ("/T /F") cannot
        # end it here as it does on Windows; what shows is the launcher giving
        # up with its text after both passes.
        self.assertEqual(h.error("game_close", {"productName": "Demo"}),
                         "ปิด Demo ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่")
        self.assertFalse((exe.parent / "closed").exists())
        self.assertEqual(len(self.running(exe)), 1)

    def test_a_file_that_is_no_program_fails_with_the_system_text(self):
        exe = self.add_game()
        exe.write_text("not a program")
        error = self.host().error("game_launch", {"productName": "Demo"})
        self.assertTrue(error.startswith("เปิดเกมไม่ได้: ") and len(error) > len("เปิดเกมไม่ได้: "), error)


class Uninstall(WindowsTestCase):
    def test_the_uninstaller_runs_as_its_bare_path_and_slash_s_and_the_entry_is_waited_for(self):
        self.add_game("Demo Game")
        uninstaller = self.add_uninstaller("Demo Game", entry="after")
        h = self.host()
        self.assertEqual(h.ok("game_uninstall", {"productName": "Demo Game", "exe": "demo.exe"}), NOT_INSTALLED)
        ran = (uninstaller.parent / "uninstall-ran").read_text().splitlines()
        self.assertEqual(ran[1:], ["/S"], "the bare path and /S only")
        # Its raw line: "/S" bare after the path, as the installer formats read it.
        self.assertEqual(self.platform.recorded_starts("qv-test-uninstaller.cmdline"), [(self.win(uninstaller), "/S")])
        self.assertEqual(self.platform.local_path(ran[0]).resolve(), pathlib.Path.cwd().resolve(),
                         "in the launcher's own working folder")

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
        self.assertEqual(h.ok("game_local", {"productName": "Demo"}), NOT_INSTALLED, "what it did stays done")

        self.add_game()
        uninstaller = self.add_uninstaller("Demo", entry="after")
        (uninstaller.parent / "uninstall-ran").unlink()
        self.assertIsNone(h.ok("game_launch", {"productName": "Demo"}))
        wait_until("the game runs", lambda: h.ok("game_local", {"productName": "Demo"})["running"], WAIT)
        self.assertEqual(h.error("game_uninstall", {"productName": "Demo"}), "ปิดเกมก่อนแล้วค่อยถอนการติดตั้ง")
        self.assertFalse((uninstaller.parent / "uninstall-ran").exists(), "the uninstaller was not started")


class Shortcuts(WindowsTestCase):
    def test_thai_names_go_from_a_desktop_in_a_thai_profile(self):
        desktop = self.platform.move_folder("desktop", self.platform.drive_c / "users" / THAI_PROFILE / "Desktop")
        for name in ("เกมทดสอบ ๑", "Café Racer", "อื่น"):
            (desktop / f"{name}.lnk").write_text("shortcut")
        h = self.host()
        self.assertEqual(h.ok("games_hide_shortcuts", {"productNames": ["เกมทดสอบ ๑", "Café Racer"]}), 2)
        self.assertEqual(sorted(p.name for p in desktop.iterdir()), ["อื่น.lnk"])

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


class Reveal(WindowsTestCase):
    def setUp(self):
        super().setUp()
        self.downloads = self.platform.move_folder("downloads",
                                                   self.platform.drive_c / "users" / THAI_PROFILE / "Downloads")
        self.root = self.downloads / "QV-GAME"
        (self.root / "เกม ก").mkdir(parents=True)
        (self.root / "เกม ก" / "ภาพ หนึ่ง.png").write_bytes(b"png")
        (self.root / "Game_A").mkdir()
        (self.root / "Game_A" / "shot.png").write_bytes(b"png")

    def explorer_host(self):
        """A host whose Explorer is the recorder, run as a native program in
        the place of Wine's own; it notes its command line in
        %USERPROFILE%\\qv-installer.cmdline."""
        windows = self.platform.drive_c / "windows"
        (windows / "explorer.exe").write_bytes(self.platform.program("qv-recorder.exe").read_bytes())
        env = dict(self.platform.env, WINEDLLOVERRIDES=self.platform.env["WINEDLLOVERRIDES"] + ";explorer.exe=n")
        h = QvHost(self.folder, [], self.platform, env=env)
        self.hosts.append(h)
        return h

    def explorer_arguments(self, h, path):
        """Reveals `path` and answers the arguments Explorer was started with."""
        record = self.platform.folder("home") / "qv-installer.cmdline"
        record.unlink(missing_ok=True)
        self.assertIsNone(h.ok("reveal_path", {"path": path}))
        wait_until("Explorer was started", record.exists, WAIT)
        program, *args = split_windows_command_line(record.read_text(encoding="utf-8"))
        self.assertEqual(program.lower(), "c:\\windows\\explorer.exe")
        return args

    def test_the_pictures_folder_and_what_lies_below_open_in_explorer(self):
        win = self.win(self.root)
        photo = win + "\\เกม ก\\ภาพ หนึ่ง.png"
        cases = [  # the path the page gives, Explorer's one argument
            (win, win),
            (win + "\\", win),
            (win + "\\เกม ก", win + "\\เกม ก"),
            (photo, "/select," + photo),
            ("c" + photo[1:], "/select," + photo),  # the drive letter in either case
            (photo.replace("\\", "/"), "/select," + photo),
            (win + "\\.\\Game_A\\\\shot.png", "/select," + win + "\\Game_A\\shot.png"),
            (win + "\\ไม่มี\\a.png", win + "\\ไม่มี\\a.png"),  # nothing there: opened as a folder
        ]
        h = self.explorer_host()
        for path, argument in cases:
            with self.subTest(path):
                self.assertEqual(self.explorer_arguments(h, path), [argument])

    def test_paths_outside_the_pictures_folder_are_refused_and_start_nothing(self):
        h = self.explorer_host()
        record = self.platform.folder("home") / "qv-installer.cmdline"
        win = self.win(self.root)
        for path in [self.win(self.downloads / "QV-GAME-old"), self.win(self.downloads / "QV-GAME-old" / "a.png"),
                     self.win(self.downloads), win + "\\เกม ก\\..\\..\\x", win.replace("QV-GAME", "qv-game"),
                     "\\\\?\\" + win, win[2:], "Downloads\\QV-GAME\\เกม ก", "C:\\Windows",
                     self.win(self.folder / "elsewhere"), "",
                     # Windows reads these as devices (\\.\CON), whatever follows them.
                     win + "\\CON", win + "\\เกม ก\\nul.txt", win + "\\COM1 .png", win + "\\aux\\ภาพ.png"]:
            with self.subTest(path):
                self.assertEqual(h.error("reveal_path", {"path": path}), "bad path")
        self.assertFalse(record.exists())


@unittest.skipUnless(PLATFORM_NAME == "wine", "drives the Windows host")
class SavedSession(HostTestCase):
    """The session file as the data-protection API seals it for the user,
    with no extra entropy, in a roaming folder of a Thai profile."""

    def setUp(self):
        super().setUp()
        roaming = self.platform.move_folder("app_data",
                                            self.platform.drive_c / "users" / THAI_PROFILE / "AppData" / "Roaming")
        self.file = roaming / "com.vardel.qvgame" / "qv_session.json"
        self.protect = self.platform.program("qv-protect.exe")

    def seal_tool(self, action, source, target, *entropy):
        """qv-protect.exe: True when the system sealed or opened the bytes."""
        done = self.platform.run(self.protect, action, self.platform.host_path(source),
                                 self.platform.host_path(target), *entropy, check=False)
        self.assertIn(done.returncode, (0, 2), done.stderr)
        return done.returncode == 0

    def test_files_sealed_without_entropy_are_read_and_written(self):
        host = self.start_host()
        self.assertTrue(host.ok("qv_api", {"path": "/qv/login", "body": {"identifier": "demo",
                                                                          "password": "demo1234"}})["success"])
        # What the launcher wrote opens as any program of the user opens it.
        plain = self.folder / "plain.json"
        self.assertTrue(self.seal_tool("unprotect", self.file, plain), "sealed with something extra")
        self.assertFalse(self.seal_tool("unprotect", self.file, self.folder / "x", "QVDP1"))
        session = json.loads(plain.read_text(encoding="utf-8"))["session"]
        host.stop()
        # Sealed by another program, without extra entropy and with "QVDP1".
        for entropy in [(), ("QVDP1",)]:
            with self.subTest(entropy=entropy):
                self.assertTrue(self.seal_tool("protect", plain, self.file, *entropy))
                host = self.start_host()
                self.assertIs(host.ok("qv_has_session"), True)
                self.assertTrue(host.ok("qv_api", {"path": "/qv/me"})["success"])
                self.assertEqual(self.standin.requests("/api/qv/me")[-1]["json"]["session"], session)
                host.stop()


if __name__ == "__main__":
    unittest.main()
