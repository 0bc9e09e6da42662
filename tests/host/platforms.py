"""The system a command test drives the host on: what differs between the
Linux host (build/bin/qv-host, with the Linux stand-ins for the Windows
registry and folders) and the Windows host (build-win/bin/qv-host.exe run
through Wine). Tests state their rules once and ask the platform for the
rest: how to start the host, where its folders lie, how to write the
registry, how to list the processes that run, how the host names a file.

    platform = make_platform(folder)   # chosen by QV_HOST_PLATFORM
    platform.host_argv()               # the command line that starts the host
    platform.env                       # its environment, private to `folder`
    platform.folder("downloads")       # a known folder, as a path on this side
    platform.host_path(path)           # the text the host uses for that path
    platform.reg("add", key, "/v", name, "/d", data, "/f")

The Linux platform keeps HOME, XDG_* and TMPDIR inside `folder`, and the
stand-in registry under `folder`/registry. The Wine platform copies a Wine
prefix made once per build (tests/wine/prefix.py) into `folder`/prefix; its
drive C holds the user's folders and its registry is written with Wine's own
reg.exe. Environment:
    QV_HOST_PLATFORM  "linux" (default) or "wine"
    QV_BIN_DIR        the Linux build's bin folder (default build/bin)
    QV_HOST_EXE       the Windows host (wine only)
    QV_WIN_PROGRAMS   the folder of the Windows test programs (wine only)
    QV_WINE_TEMPLATE  the prefix made for this build (wine only)
"""

import getpass
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "wine"))
import prefix as wine_prefix  # noqa: E402

sys.path.insert(0, str(ROOT / "tests" / "standin"))
import game_releases  # noqa: E402

NAME = os.environ.get("QV_HOST_PLATFORM", "linux")
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
# A Windows user whose profile folder has a Thai name, as most of the players have.
THAI_PROFILE = "สมชาย ใจดี"


def bin_dir():
    return pathlib.Path(os.environ.get("QV_BIN_DIR", ROOT / "build" / "bin"))


def without_proxies(env):
    for name in ("http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY"):
        env.pop(name, None)
    return env


def private_env(folder):
    """An environment whose home, XDG folders and temporary folder lie in
    `folder`, so a test never touches the user's files."""
    folder = pathlib.Path(folder)
    env = dict(os.environ)
    for name, sub in [("HOME", "home"), ("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                      ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state"),
                      ("XDG_RUNTIME_DIR", "runtime"), ("TMPDIR", "tmp")]:
        path = folder / sub
        path.mkdir(parents=True, exist_ok=True, mode=0o700)
        env[name] = str(path)
    return without_proxies(env)


class LinuxPlatform:
    name = "linux"
    server_name = None  # the stand-in's own address serves
    shows_modes = True  # owner-only files show as mode 0600
    shows_links = True  # a symbolic link made here is a link to the host

    def __init__(self, folder):
        self.root = pathlib.Path(folder)
        self.env = private_env(self.root)
        self.env["QV_REGISTRY_DIR"] = str(self.root / "registry")

    def host_argv(self):
        exe = bin_dir() / "qv-host"
        if not exe.exists():
            raise unittest.SkipTest(f"{exe} is not built")
        return [str(exe)]

    def folder(self, which):
        home = pathlib.Path(self.env["HOME"])
        data = pathlib.Path(self.env["XDG_DATA_HOME"])
        return {"downloads": home / "Downloads", "desktop": home / "Desktop", "start_menu": data / "applications",
                "app_data": data, "temp": pathlib.Path(self.env["TMPDIR"]), "home": home}[which]

    def host_path(self, path):
        return str(path)

    def local_path(self, text):
        return pathlib.Path(text)

    def games_folder(self):
        return self.root / "games"

    def reg(self, *args, check=True):
        return subprocess.run([str(bin_dir() / "qv-reg"), *args], env=self.env, check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    # -- test games and their installers --
    uninstaller_name = "uninstall"

    def game_program(self):
        return game_releases.GAME_BINARY

    def installer_maker(self, hive="HKCU"):
        """The maker of signed-release installers (game_releases.publish);
        the stand-in registry has one store per hive."""
        if hive != "HKCU":
            raise unittest.SkipTest("the Linux installers write HKCU")
        return game_releases.linux_installer(reg_tool=bin_dir() / "qv-reg", game_binary=self.game_program())

    @property
    def shortcut_folders(self):
        """The folders the test installers put a shortcut in."""
        return [self.folder("desktop").name]

    def start_game(self, exe):
        return subprocess.Popen([str(exe), "60"], cwd=str(exe.parent))

    def stop(self):
        pass


class WinePlatform:
    name = "wine"
    # Schannel under Wine matches no IP address against a certificate.
    server_name = "localhost"
    shows_modes = False  # an owner-only DACL is not seen from here
    # Wine shows a Linux symbolic link as the file it names; a Windows link
    # (a reparse point) cannot be made from here.
    shows_links = False

    def __init__(self, folder):
        self.root = pathlib.Path(folder)
        template = os.environ.get("QV_WINE_TEMPLATE")
        if not template or not wine_prefix.is_ready(template):
            raise unittest.SkipTest("no Wine prefix was made for this build")
        self.prefix = self.root / "prefix"
        if not self.prefix.exists():
            wine_prefix.copy(template, self.prefix)
        home = self.root / "home"
        home.mkdir(parents=True, exist_ok=True)
        self.env = wine_prefix.environment(self.prefix, dict(os.environ, HOME=str(home)))
        without_proxies(self.env)
        self.drive_c = self.prefix / "drive_c"
        self.profile = self.drive_c / "users" / getpass.getuser()
        self._moved = {}

    def host_argv(self):
        exe = os.environ.get("QV_HOST_EXE")
        if not exe or not pathlib.Path(exe).exists():
            raise unittest.SkipTest("the Windows host is not built")
        return ["wine", exe]

    def program(self, name):
        """A Windows test program of this build, as a path on this side."""
        return pathlib.Path(os.environ["QV_WIN_PROGRAMS"]) / name

    def folder(self, which):
        if which in self._moved:
            return self._moved[which]
        roaming = self.profile / "AppData" / "Roaming"
        return {"downloads": self.profile / "Downloads", "desktop": self.profile / "Desktop",
                "start_menu": roaming / "Microsoft" / "Windows" / "Start Menu" / "Programs",
                "app_data": roaming, "temp": self.profile / "Temp", "home": self.profile}[which]

    # Where Windows looks up each folder a user may move: the shell's
    # "User Shell Folders" value, or the user's environment for TEMP.
    _SHELL_FOLDERS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"
    _FOLDER_VALUES = {"downloads": [(_SHELL_FOLDERS, "{374DE290-123F-4565-9164-39C4925E467B}")],
                      "desktop": [(_SHELL_FOLDERS, "Desktop")], "app_data": [(_SHELL_FOLDERS, "AppData")],
                      "temp": [("HKCU\\Environment", "TEMP"), ("HKCU\\Environment", "TMP")]}

    def move_folder(self, which, path):
        """Moves one of the user's folders to `path` (on this side, inside the
        prefix) as a user does, such as into a profile with a Thai name; the
        programs started from now on find it there."""
        path = pathlib.Path(path)
        path.mkdir(parents=True, exist_ok=True)
        for key, value in self._FOLDER_VALUES[which]:
            self.reg("add", key, "/v", value, "/t", "REG_EXPAND_SZ", "/d", self.host_path(path), "/f")
        self._moved[which] = path
        return path

    def host_path(self, path):
        """Drive C for what lies in the prefix, drive Z (the whole Linux
        file system) for the rest."""
        path = pathlib.Path(path)
        try:
            return "C:\\" + "\\".join(path.relative_to(self.drive_c).parts)
        except ValueError:
            return "Z:" + str(path).replace("/", "\\")

    def local_path(self, text):
        drive, rest = text[:2].upper(), text[2:].replace("\\", "/").lstrip("/")
        if drive == "C:":
            return self.drive_c / rest
        if drive == "Z:":
            return pathlib.Path("/") / rest
        raise ValueError(f"not a path of this prefix: {text}")

    def games_folder(self):
        return self.drive_c / "Games"

    def run(self, program, *args, check=True, env=None):
        """A Windows program run to its end through Wine. Its output goes
        through files, not pipes: Wine's background programs, started by
        whichever program comes first, keep its descriptors, so a pipe would
        never end."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            done = subprocess.run(["wine", str(program), *args], env=env or self.env, check=False,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            out.seek(0)
            err.seek(0)
            done.stdout = out.read().decode("utf-8", "replace")
            done.stderr = err.read().decode("utf-8", "replace")
        if check:
            done.check_returncode()
        return done

    def reg(self, *args, check=True):
        # By its System32 path: a program found by name can be a namesake.
        return self.run("C:\\windows\\system32\\reg.exe", *args, check=check)

    def reg_value(self, key, name):
        """(type, data) of a text or number value, None when absent; `name`
        None: the key's default value. Read through "reg export", whose file
        is UTF-16: "reg query" prints in the console's code page, where Thai
        letters become "?"."""
        exported = self.root / "reg-export.reg"
        exported.unlink(missing_ok=True)
        if self.reg("export", key, self.host_path(exported), "/y", check=False).returncode != 0:
            return None
        lines = exported.read_bytes().decode("utf-16").splitlines()
        want = "[" + key.replace("HKCU\\", "HKEY_CURRENT_USER\\", 1) + "]"
        section = lines[lines.index(want) + 1:] if want in lines else []
        start = "@=" if name is None else '"' + name.replace("\\", "\\\\").replace('"', '\\"') + '"='
        for line in section:
            if line.startswith("["):
                break
            if line.startswith(start):
                data = line[len(start):]
                if data.startswith("dword:"):
                    return "REG_DWORD", "0x%x" % int(data[6:], 16)
                if data.startswith('"') and data.endswith('"'):
                    return "REG_SZ", re.sub(r'\\(.)', r"\1", data[1:-1])
                raise ValueError(f"a value this test cannot read: {line}")
        return None

    # -- how Windows programs were started --
    RECORDER_LOG = "qv-installer.cmdline"

    def recording_env(self, *programs):
        """An environment in which each system program named (a path under
        drive C: "windows/system32/taskkill.exe") is the recorder, run as a
        native program in the place of Wine's built-in one; it notes its raw
        command line in RECORDER_LOG. Wine's own starts, without this
        environment, still run the built-in programs."""
        recorder = self.program("qv-recorder.exe").read_bytes()
        for program in programs:
            (self.drive_c / program).write_bytes(recorder)
        native = ";".join(pathlib.PurePosixPath(p).name + "=n" for p in programs)
        return dict(self.env, WINEDLLOVERRIDES=self.env["WINEDLLOVERRIDES"] + ";" + native)

    def recorded_starts(self, name=RECORDER_LOG):
        """(program, the rest of the line as it stands) of each start that a
        Windows test program noted in the profile's `name`, in order."""
        record = self.profile / name
        lines = record.read_text(encoding="utf-8").splitlines() if record.exists() else []
        return [program_and_rest(line) for line in lines]

    # -- test games and their installers --
    uninstaller_name = "uninstall.exe"

    def game_program(self):
        return self.program("qv-test-game.exe")

    def installer_maker(self, hive="HKCU"):
        return game_releases.windows_installer(installer=self.program("qv-test-installer.exe"),
                                               game=self.game_program(),
                                               uninstaller=self.program("qv-test-uninstaller.exe"),
                                               host_path=self.host_path, hive=hive)

    @property
    def shortcut_folders(self):
        return [self.folder("desktop").name, self.folder("start_menu").name]

    def start_game(self, exe):
        return subprocess.Popen(["wine", str(exe)], cwd=str(exe.parent), env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        wine_prefix.end_server(self.prefix, self.env)


def program_and_rest(line):
    """A raw Windows command line as every program reads its own path off
    it (in quotes up to the next quote, else up to the first blank or tab),
    and the rest as it stands, after the blanks that follow."""
    if line.startswith('"'):
        end = line.find('"', 1)
        end = len(line) if end < 0 else end
        return line[1:end], line[end + 1:].lstrip(" \t")
    program = re.split(r"[ \t]", line, maxsplit=1)[0]
    return program, line[len(program):].lstrip(" \t")


def split_windows_command_line(line):
    """The arguments a Windows program's C runtime makes of its command
    line: the program path (program_and_rest); then blanks separate, quotes
    group, 2n backslashes before a quote are n and the quote counts, 2n+1
    are n and a literal quote, "" inside quotes is a quote."""
    program, rest = program_and_rest(line.rstrip("\r\n"))
    args = [program]
    current, quoted, started, i = "", False, False, 0
    while i < len(rest):
        c = rest[i]
        if c in " \t" and not quoted:
            if started:
                args.append(current)
            current, started = "", False
            i += 1
            continue
        started = True
        if c == "\\":
            run = len(rest[i:]) - len(rest[i:].lstrip("\\"))
            if i + run < len(rest) and rest[i + run] == '"':
                current += "\\" * (run // 2)
                if run % 2:
                    current += '"'
                    i += run + 1
                else:
                    i += run
                continue
            current += "\\" * run
            i += run
            continue
        if c == '"':
            if quoted and i + 1 < len(rest) and rest[i + 1] == '"':
                current += '"'
                i += 2
                continue
            quoted = not quoted
            i += 1
            continue
        current += c
        i += 1
    if started:
        args.append(current)
    return args


def make_platform(folder):
    return {"linux": LinuxPlatform, "wine": WinePlatform}[NAME](folder)
