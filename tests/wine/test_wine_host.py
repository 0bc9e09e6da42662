"""The Windows command host (build-win/bin/qv-host.exe) under Wine, driven
from the Linux side: it answers, reads an Uninstall entry written with Wine's
own reg.exe into the full game record with Windows paths, and launches, sees
running and closes a small Windows game (the platform tests' game, which owns
a window and ends when asked to close it). Wine makes windows only with a
display, so the host runs on a private Xvfb: there the plain pass of
game_close (taskkill /PID n, which asks the game's windows to close) is what
ends the game; the forced pass (/T /F) is one Wine refuses.

The Windows build's folder comes from QV_WIN_BIN_DIR (set by CTest), else
build-win/bin of the source tree. The Wine prefix is its own
(QV_WINE_PREFIX, else wine-prefix-host beside bin): Wine makes windows through
one desktop process per prefix, and one started by the module tests, without
a display, would leave the game no window to close."""
import json
import os
import pathlib
import shutil
import subprocess
import time
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
WIN_BIN = pathlib.Path(os.environ.get("QV_WIN_BIN_DIR", ROOT / "build-win" / "bin"))
PREFIX = pathlib.Path(os.environ.get("QV_WINE_PREFIX", WIN_BIN.parent / "wine-prefix-host"))
WINE_RUN = ROOT / "scripts" / "wine-run"
HOST = WIN_BIN / "qv-host.exe"
GAME = WIN_BIN / "qv-test-win_game.exe"
REG = "C:\\windows\\system32\\reg.exe"
TASKKILL = "C:\\windows\\system32\\taskkill.exe"
ANSWER_WAIT = 120  # seconds; only a hung host ever waits this long


def start_display():
    """A private Xvfb; answers the process and its DISPLAY value."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp"], pass_fds=(write,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        xvfb.wait()
        raise AssertionError("Xvfb did not start")
    return xvfb, ":" + number


ENV = dict(os.environ)


def wine(*args):
    """Runs a Windows program and answers its exit code. Its output is not
    read: the wineserver that wine-run keeps alive holds the pipes open."""
    return subprocess.run([str(WINE_RUN), str(PREFIX), *args], stdin=subprocess.DEVNULL, env=ENV,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=ANSWER_WAIT).returncode


class Host:
    """qv-host.exe under Wine, one JSON line per request and answer."""

    def __init__(self):
        self.proc = subprocess.Popen([str(WINE_RUN), str(PREFIX), str(HOST)], stdin=subprocess.PIPE, env=ENV,
                                     stdout=subprocess.PIPE, text=True, encoding="utf-8")
        self.next_id = 0

    def call(self, cmd, args):
        self.next_id += 1
        self.proc.stdin.write(json.dumps({"id": self.next_id, "cmd": cmd, "args": args}) + "\n")
        self.proc.stdin.flush()
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise AssertionError(f"qv-host.exe ended before answering {cmd}")
            message = json.loads(line)
            if message.get("id") == self.next_id:
                return message

    def close(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(ANSWER_WAIT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()


class WineHost(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for program in (HOST, GAME):
            if not program.exists():
                raise AssertionError(f"{program} is missing: build the Windows back end first")
        cls.xvfb, ENV["DISPLAY"] = start_display()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()

    def setUp(self):
        self.product = f"QV Wine Game {os.getpid()}"
        self.key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + self.product
        # Makes the prefix on first use, so its C: drive exists below.
        wine(REG, "delete", self.key, "/f")
        self.folder = PREFIX / "drive_c" / f"qv-wine-test-{os.getpid()}"
        shutil.rmtree(self.folder, ignore_errors=True)
        (self.folder / "QV Wine Game").mkdir(parents=True)
        shutil.copyfile(GAME, self.folder / "QV Wine Game" / "game.exe")
        self.dir = f"C:\\qv-wine-test-{os.getpid()}\\QV Wine Game\\"
        self.host = Host()

    def tearDown(self):
        self.host.close()
        # A game a failed test left running; only this test starts a game.exe here.
        wine(TASKKILL, "/F", "/IM", "game.exe")
        wine(REG, "delete", self.key, "/f")
        shutil.rmtree(self.folder, ignore_errors=True)

    def reg_add(self, name, data, kind="REG_SZ"):
        self.assertEqual(wine(REG, "add", self.key, "/v", name, "/t", kind, "/d", data, "/f"), 0, name)

    def local(self):
        answer = self.host.call("game_local", {"productName": self.product, "exe": "game.exe"})
        self.assertIn("ok", answer)
        return answer["ok"]

    def test_answers_reads_the_entry_and_launches_and_closes_the_game(self):
        self.assertEqual(self.host.call("app_version", {}), {"id": 1, "ok": "1.0.16"})
        self.assertEqual(self.local(), {"installed": False, "version": None, "dir": None, "exe": None,
                                        "uninstaller": None, "running": False})

        self.reg_add("DisplayVersion", "1.2.3")
        self.reg_add("InstallLocation", self.dir, "REG_EXPAND_SZ")
        self.reg_add("DisplayIcon", f'"{self.dir}GAME.EXE",0')
        self.reg_add("UninstallString", f'"{self.dir}uninstall.exe" /S')
        exe = self.dir + "GAME.EXE"
        self.assertEqual(self.local(), {"installed": True, "version": "1.2.3", "dir": self.dir, "exe": exe,
                                        "uninstaller": self.dir + "uninstall.exe", "running": False})

        self.assertEqual(self.host.call("game_launch", {"productName": self.product, "exe": "game.exe"})["ok"], None)
        # The game's image path is found in another letter case than the entry's.
        while not self.local()["running"]:
            time.sleep(0.2)
        refused = self.host.call("game_launch", {"productName": self.product, "exe": "game.exe"})
        self.assertEqual(refused.get("error"), "เกมนี้เปิดอยู่แล้ว")

        # The plain pass (taskkill /PID n) asks the game's window to close.
        closed = self.host.call("game_close", {"productName": self.product, "exe": "game.exe"})
        self.assertEqual(closed.get("ok"), True, closed)
        self.assertFalse(self.local()["running"])


if __name__ == "__main__":
    unittest.main()
