"""The raw command lines (GetCommandLineW) of the system programs the
Windows host starts: taskkill, reg and Explorer, each replaced in the prefix
by the recorder (tests/wine/programs/recorder.c). These programs read their
own line, not the C runtime's split of it, so a switch must arrive bare and
only what the reader's rule needs is quoted. The installers', uninstallers'
and msiexec's lines are checked where those run (test_install,
test_games, test_launcher_update)."""

import os
import pathlib
import unittest

from games_fixture import WAIT, GamesTestCase, on_wine
from harness import QvHost, wait_until

TASKKILL = "windows/system32/taskkill.exe"
REG = "windows/system32/reg.exe"
EXPLORER = "windows/explorer.exe"


@on_wine
class SystemTools(GamesTestCase):
    def recording_host(self, *programs):
        h = QvHost(self.root, [], self.platform, env=self.platform.recording_env(*programs))
        self.hosts.append(h)
        return h

    def system_program(self, path):
        return self.win(self.platform.drive_c / path).lower()

    def starts(self):
        return [(program.lower(), rest) for program, rest in self.platform.recorded_starts()]

    def test_taskkill_gets_the_pid_and_its_switches_bare(self):
        exe = self.add_game("Demo Game")
        h = self.recording_host(TASKKILL)
        self.assertIsNone(h.ok("game_launch", {"productName": "Demo Game"}))
        wait_until("the game noted its start", lambda: self.started_pids(exe), WAIT)
        [pid] = self.started_pids(exe)
        # The launcher reads a process list up to a second old: close once it sees the game.
        wait_until("the launcher sees the game",
                   lambda: h.ok("game_local", {"productName": "Demo Game"})["running"], WAIT)
        # The recorder ends nothing, so both passes run and the launcher gives up.
        self.assertEqual(h.error("game_close", {"productName": "Demo Game"}),
                         "ปิด Demo Game ไม่ได้ — ปิดเกมนั้นเองก่อนแล้วลองใหม่")
        taskkill = self.system_program(TASKKILL)
        self.assertEqual(self.starts(), [(taskkill, f"/PID {pid}"), (taskkill, f"/PID {pid} /T /F")])

    def test_reg_gets_its_switches_bare_and_the_data_by_the_c_runtime_rule(self):
        h = self.recording_host(REG)
        exe = self.win(pathlib.Path(self.platform.host_argv()[-1]).resolve())
        self.assertIsNone(h.ok("test_app_setup", {"args": [exe]}))
        wait_until("the four runs of reg", lambda: len(self.starts()) == 4, WAIT)
        key = "HKCU\\Software\\Classes\\qvgame"
        reg = self.system_program(REG)
        self.assertEqual(self.starts(), [
            (reg, f"add {key} /ve /d URL:QV-GAME /f"),
            (reg, f'add {key} /v "URL Protocol" /d "" /f'),
            (reg, f'add {key}\\DefaultIcon /ve /d "\\"{exe}\\",0" /f'),
            (reg, f'add {key}\\shell\\open\\command /ve /d "\\"{exe}\\" \\"%1\\"" /f'),
        ])

    def test_explorer_gets_select_comma_and_the_path_quoted_where_it_holds_a_blank_or_a_comma(self):
        # Started as reveal_path starts it (platform/desktop.h), by a small
        # program of the Windows build beside the host.
        probe = pathlib.Path(os.environ["QV_HOST_EXE"]).parent / "qv-test-reveal_probe.exe"
        if not probe.exists():
            self.skipTest(f"{probe} is not built")
        env = self.platform.recording_env(EXPLORER)
        pictures = self.platform.folder("downloads") / "QV-GAME"
        cases = [
            ("select", pictures / "Game A" / "shot one.png", '/select,"{}"'),
            ("select", pictures / "เกมไทย" / "ภาพ.png", "/select,{}"),
            ("folder", pictures / "Game A", '"{}"'),
            ("folder", pictures / "เกมไทย", "{}"),
            # Explorer splits its line at a comma too: a path with one is quoted.
            ("select", pictures / "เกม,2" / "a,b.png", '/select,"{}"'),
            ("folder", pictures / "เกม,2", '"{}"'),
        ]
        for done, (how, path, form) in enumerate(cases, 1):
            if how == "select":
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_bytes(b"\x89PNG")
            self.assertEqual(self.platform.run(probe, how, self.win(path), env=env, check=False).returncode, 0)
            # Explorer is not waited for: one start noted before the next.
            wait_until(f"Explorer's start for {path}", lambda: len(self.starts()) == done, WAIT)
        explorer = self.system_program(EXPLORER)
        self.assertEqual(self.starts(), [(explorer, form.format(self.win(path))) for _, path, form in cases])


if __name__ == "__main__":
    unittest.main()
