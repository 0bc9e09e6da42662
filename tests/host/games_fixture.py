"""Installed games for the command tests of either platform (platforms.py):
a test game copied into a folder of its own with its Uninstall entry, the
host started in a working folder of its own, the game's processes by path.

    class Launch(GamesTestCase):
        def test_x(self):
            exe = self.add_game("Demo")       # the platform's test game
            h = self.host()
            h.ok("game_launch", {"productName": "Demo"})
            wait_until("it runs", lambda: self.running(exe), WAIT)

On Linux the test game is a real program built with the tests
(QV_TEST_GAME), an uninstaller is a shell script that changes the registry
stand-in through qv-reg, and this process is the subreaper of everything it
starts: games the host starts detached come back to it, are ended at the end
of each test and reaped, so nothing is left running and no zombie stays
behind. Under Wine the game and the uninstaller are the Windows test
programs (tests/wine/programs), the registry is Wine's, and ending the
prefix's server ends every game left running."""
import ctypes
import os
import pathlib
import shutil
import signal
import tempfile
import time
import unittest

from harness import PLATFORM_NAME, QvHost, proc_stat, wait_until
from platforms import UNINSTALL, bin_dir, make_platform

on_linux = unittest.skipUnless(PLATFORM_NAME == "linux", "drives the Linux host with its stand-ins")
on_wine = unittest.skipUnless(PLATFORM_NAME == "wine", "drives the Windows host")

LINUX_GAME = pathlib.Path(os.environ.get("QV_TEST_GAME", bin_dir().parent / "tests/games/qv-test-game"))
QV_REG = bin_dir() / "qv-reg"
WAIT = 30  # seconds; only a hung test waits this long
PR_SET_CHILD_SUBREAPER = 36

if PLATFORM_NAME == "linux":
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def not_installed():
    return {"installed": False, "version": None, "dir": None, "exe": None, "uninstaller": None, "running": False}


def pids_running(path):
    """Linux: the processes whose program is the file `path`."""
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


class GamesTestCase(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="qv-games-test-")).resolve()
        self.hosts = []
        self.respawners = []  # what starts games again, stopped first (Linux)
        self.addCleanup(self._end)
        self.platform = make_platform(self.root)
        self.linux = self.platform.name == "linux"
        # Linux: the shortcut folders' variables only where a test sets them.
        self.env = {k: v for k, v in self.platform.env.items()
                    if not self.linux or k not in ("PUBLIC", "APPDATA", "ProgramData", "TEMP")}
        (self.root / "work").mkdir()

    def _end(self):
        for r in self.respawners:
            r.stop()
        for h in self.hosts:
            h.stop()
        if getattr(self, "linux", False):
            self._end_linux_games()
        elif hasattr(self, "platform"):
            self.platform.stop()  # the prefix's server, and every game left running
        shutil.rmtree(self.root, True)

    def _end_linux_games(self):
        games = self.platform.games_folder()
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

    def host(self, env=None):
        """The host, in the working folder root/work."""
        h = QvHost(self.root, platform=self.platform, env=env or self.env, cwd=self.root / "work")
        self.hosts.append(h)
        return h

    def launch_until_running(self, h, product="Demo"):
        """Plays `product` through host `h` and waits until its status says it
        runs: a status read within a second of the launch may reuse the list
        of processes from before it."""
        self.assertIsNone(h.ok("game_launch", {"productName": product}))
        wait_until(product + " shows as running", lambda: h.ok("game_local", {"productName": product})["running"], WAIT)

    def win(self, path):
        """The text the host uses for `path`."""
        return self.platform.host_path(path)

    def reg(self, *args, check=True):
        return self.platform.reg(*args, check=check)

    def set_value(self, product, name, data, hive="HKCU", kind=None):
        self.reg("add", f"{hive}\\{UNINSTALL}{product}", "/v", name, *(["/t", kind] if kind else []),
                 "/d", data, "/f")

    def add_game(self, product="Demo", exe_name="demo.exe", hive="HKCU", icon=True, version="1.0.0"):
        """The test game copied into its own folder with a full Uninstall
        entry; the path of its program on this side."""
        folder = self.platform.games_folder() / product
        folder.mkdir(parents=True, exist_ok=True)
        exe = folder / exe_name
        shutil.copy(LINUX_GAME if self.linux else self.platform.program("qv-test-game.exe"), exe)
        self.set_value(product, "DisplayVersion", version, hive)
        # Installers write the folder as either text kind; HKLM's games get the expandable one.
        self.set_value(product, "InstallLocation", self.win(folder), hive, "REG_EXPAND_SZ" if hive == "HKLM" else None)
        if icon:
            self.set_value(product, "DisplayIcon", f'"{self.win(exe)}",0', hive)
        return exe

    def add_uninstaller_script(self, product, body, hive="HKCU"):
        """Linux: a shell script as the game's uninstaller, stored with quotes
        and arguments of its own; it notes its arguments and working folder.
        `body` finds qv-reg in $REG and the entry's key in $KEY."""
        script = self.platform.games_folder() / product / "uninstall.sh"
        script.parent.mkdir(parents=True, exist_ok=True)
        key = f"{hive}\\{UNINSTALL}{product}"
        script.write_text("#!/bin/sh\n"
                          f'printf "%s\\n" "$PWD" "$@" > "{script.parent}/uninstall-ran"\n'
                          f'REG="{QV_REG}"\nKEY=\'{key}\'\n' + body)
        script.chmod(0o755)
        self.set_value(product, "UninstallString", f'"{script}" /S --keep-settings', hive)
        return script

    def add_uninstaller(self, product, entry, exit_code=0, hive="HKCU"):
        """Windows: the test uninstaller beside the game, stored with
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
        """Ids of the processes of `exe`: on Linux by the file they run, on
        Windows by the full path the system gives, in any letter case."""
        if self.linux:
            return pids_running(exe)
        listed = self.platform.run(self.platform.program("qv-list-processes.exe")).stdout
        rows = [line.split("\t", 1) for line in listed.splitlines() if "\t" in line]
        return [int(pid) for pid, path in rows if path.lower() == self.win(exe).lower()]

    def started_pids(self, exe):
        """The ids the test game noted in its folder, one per start."""
        started = exe.parent / "started"
        return [int(x) for x in started.read_text().split()] if started.exists() else []
