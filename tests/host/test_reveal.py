"""reveal_path through the headless host, with recording stand-ins for the
file manager's D-Bus interface (gdbus) and the default folder handler."""
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import recording_tools  # noqa: E402
from harness import PLATFORM_NAME, HostTestCase, QvHost, wait_until  # noqa: E402
from platforms import THAI_PROFILE, split_windows_command_line  # noqa: E402

BIN = os.environ.get("QV_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
FM = ["call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
      "/org/freedesktop/FileManager1", "--method"]


@unittest.skipUnless(PLATFORM_NAME == "linux", "drives the Linux host with recording desktop tools")
class RevealPath(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.tmp.name)
        self.home = self.root / "home"
        self.downloads = self.home / "Downloads"
        self.pictures = self.downloads / "QV-GAME"
        (self.pictures / "Game A").mkdir(parents=True)
        (self.pictures / "Game A" / "photo 1.png").write_bytes(b"png")
        self.record = recording_tools.install(self.root / "bin")
        self.env = dict(os.environ, HOME=str(self.home), XDG_CONFIG_HOME=str(self.root / "config"),
                        XDG_DATA_HOME=str(self.root / "data"), TMPDIR=str(self.root),
                        PATH=str(self.root / "bin") + ":" + os.environ["PATH"], QV_TOOL_RECORD=str(self.record))

    def tearDown(self):
        self.tmp.cleanup()

    def reveal(self, *paths, env=None, starts=0):
        """Answers in call order. The host stays up until `starts` programs
        were recorded, as the launcher would, since the fallback to the
        folder handler is decided after the file manager's call ends."""
        host = subprocess.Popen([os.path.join(BIN, "qv-host")], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, env=env or self.env)
        for i, p in enumerate(paths):
            host.stdin.write(json.dumps({"id": i, "cmd": "reveal_path", "args": {"path": p}}) + "\n")
        host.stdin.flush()
        answers = {}
        while len(answers) < len(paths):
            message = json.loads(host.stdout.readline())
            answers[message["id"]] = message
        if starts:
            recording_tools.read(self.record, starts)
        out, err = host.communicate(timeout=60)
        self.assertEqual(host.returncode, 0, err)
        self.assertEqual(out, "")
        return [answers[i] for i in range(len(paths))]

    def test_accepted_paths_reach_the_file_manager(self):
        game = str(self.pictures / "Game A")
        photo = game + "/photo 1.png"
        cases = [
            (str(self.pictures), "ShowFolders", "file://%s" % self.pictures),
            (game + "/", "ShowFolders", "file://%s/Game%%20A" % self.pictures),
            (photo, "ShowItems", "file://%s/Game%%20A/photo%%201.png" % self.pictures),
            (str(self.downloads) + "\\QV-GAME\\Game A\\photo 1.png", "ShowItems",
             "file://%s/Game%%20A/photo%%201.png" % self.pictures),
            (str(self.pictures / "not" / "there"), "ShowFolders", "file://%s/not/there" % self.pictures),
        ]
        answers = self.reveal(*[c[0] for c in cases])
        self.assertEqual(answers, [{"id": i, "ok": None} for i in range(len(cases))])
        started = recording_tools.read(self.record, len(cases))
        self.assertEqual(len(started), len(cases))
        seen = sorted((s["argv"][-3], s["argv"][-2]) for s in started)
        want = sorted(("org.freedesktop.FileManager1." + method, "['%s']" % uri) for _, method, uri in cases)
        self.assertEqual(seen, want)
        for s in started:
            self.assertEqual(s["tool"], "gdbus")
            self.assertEqual(s["argv"][:len(FM)], FM)
            self.assertEqual(s["argv"][-1], "")

    def test_refused_paths_start_nothing(self):
        cases = [
            str(self.downloads / "QV-GAME-old"),
            str(self.downloads / "QV-GAME-old" / "photo.png"),
            str(self.downloads / "qv-game" / "Game A"),
            str(self.downloads),
            "Downloads/QV-GAME/Game A",
            str(self.pictures / "Game A" / ".." / "Game A"),
            str(self.pictures / ".." / ".." / ".ssh"),
            "",
        ]
        # An accepted path last: its start comes after any a refused path made,
        # so once it is seen, nothing else may have been.
        last = str(self.pictures / "Game A")
        answers = self.reveal(*cases, last, starts=1)
        self.assertEqual(answers, [{"id": i, "error": "bad path"} for i in range(len(cases))] +
                         [{"id": len(cases), "ok": None}])
        started = recording_tools.read(self.record, 1)
        self.assertEqual([s["argv"][-2] for s in started], ["['file://%s/Game%%20A']" % self.pictures])

    def test_default_folder_handler_when_the_interface_fails(self):
        photo = str(self.pictures / "Game A" / "photo 1.png")
        env = dict(self.env, QV_GDBUS_EXIT="1")
        self.assertEqual(self.reveal(photo, str(self.pictures), env=env, starts=4), [{"id": 0, "ok": None}, {"id": 1, "ok": None}])
        started = recording_tools.read(self.record, 4)
        opened = sorted(s["argv"] for s in started if s["tool"] == "xdg-open")
        self.assertEqual(opened, sorted([[str(self.pictures / "Game A")], [str(self.pictures)]]))

    def test_no_program_to_start_fails_with_the_system_text(self):
        env = dict(self.env, PATH=str(self.root / "empty"))
        self.assertEqual(self.reveal(str(self.pictures), env=env),
                         [{"id": 0, "error": "No such file or directory"}])

    def test_without_a_home_the_downloads_folder_is_unknown(self):
        env = {k: v for k, v in self.env.items() if k != "HOME"}
        self.assertEqual(self.reveal(str(self.pictures), env=env), [{"id": 0, "error": "unknown path"}])


on_wine = unittest.skipUnless(PLATFORM_NAME == "wine", "drives the Windows host")
WAIT = 30  # seconds; only a hung test waits this long


@on_wine
class Reveal(HostTestCase):
    """reveal_path through the Windows host, with a recorder in Explorer's
    place, in the downloads folder of a Thai profile."""

    def setUp(self):
        super().setUp()
        self.downloads = self.platform.move_folder("downloads",
                                                   self.platform.drive_c / "users" / THAI_PROFILE / "Downloads")
        self.pictures = self.downloads / "QV-GAME"
        (self.pictures / "เกม ก").mkdir(parents=True)
        (self.pictures / "เกม ก" / "ภาพ หนึ่ง.png").write_bytes(b"png")
        (self.pictures / "Game_A").mkdir()
        (self.pictures / "Game_A" / "shot.png").write_bytes(b"png")

    def explorer_host(self):
        """A host whose Explorer is the recorder, run as a native program in
        the place of Wine's own; it notes its command line in
        %USERPROFILE%\\qv-installer.cmdline."""
        windows = self.platform.drive_c / "windows"
        (windows / "explorer.exe").write_bytes(self.platform.program("qv-recorder.exe").read_bytes())
        env = dict(self.platform.env, WINEDLLOVERRIDES=self.platform.env["WINEDLLOVERRIDES"] + ";explorer.exe=n")
        h = QvHost(self.folder, [], self.platform, env=env)
        self._hosts.append(h)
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
        win = self.platform.host_path(self.pictures)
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
        win = self.platform.host_path(self.pictures)
        for path in [self.platform.host_path(self.downloads / "QV-GAME-old"), self.platform.host_path(self.downloads / "QV-GAME-old" / "a.png"),
                     self.platform.host_path(self.downloads), win + "\\เกม ก\\..\\..\\x", win.replace("QV-GAME", "qv-game"),
                     "\\\\?\\" + win, win[2:], "Downloads\\QV-GAME\\เกม ก", "C:\\Windows",
                     self.platform.host_path(self.folder / "elsewhere"), "",
                     # Windows reads these as devices (\\.\CON), whatever follows them.
                     win + "\\CON", win + "\\เกม ก\\nul.txt", win + "\\COM1 .png", win + "\\aux\\ภาพ.png"]:
            with self.subTest(path):
                self.assertEqual(h.error("reveal_path", {"path": path}), "bad path")
        self.assertFalse(record.exists())


if __name__ == "__main__":
    unittest.main()
