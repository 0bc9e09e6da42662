"""The setup step through the host (the test command "test_app_setup"): the
URL scheme registered for the running program, and a deep link among the
program's own arguments kept for the page. On Linux the registration is the
desktop entry; on Windows the four values under HKCU\\Software\\Classes\\qvgame
that the registry tool writes."""

import pathlib
import shutil
import tempfile
import unittest

from harness import QvHost, make_platform, wait_until

CLASSES = "HKCU\\Software\\Classes\\qvgame"


class UrlScheme(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-url-scheme-"))
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.platform = make_platform(self.folder)
        self.addCleanup(self.platform.stop)
        # Installed where a Thai player put it: the path that is registered
        # holds Thai letters.
        self.program = self.folder / "โปรแกรม-ไทย" / pathlib.Path(self.platform.host_argv()[-1]).name
        self.program.parent.mkdir()
        shutil.copy2(self.platform.host_argv()[-1], self.program)
        self.host = QvHost(self.folder, [], self.platform, program=self.program)
        self.addCleanup(self.host.stop)

    def registration(self):
        """What is registered now, in the platform's own terms; None while
        nothing is."""
        if self.platform.name == "linux":
            entry = self.platform.folder("start_menu") / "qvgame.desktop"
            if not entry.exists():
                return None
            lines = entry.read_text().splitlines()
            return [line for line in lines if line.startswith(("Exec=", "MimeType="))]
        values = [self.platform.reg_value(CLASSES, None), self.platform.reg_value(CLASSES, "URL Protocol"),
                  self.platform.reg_value(CLASSES + "\\DefaultIcon", None),
                  self.platform.reg_value(CLASSES + "\\shell\\open\\command", None)]
        return None if None in values else values

    def wanted(self, exe):
        if self.platform.name == "linux":
            return [f"Exec={exe} %u", "MimeType=x-scheme-handler/qvgame;"]
        return [("REG_SZ", "URL:QV-GAME"), ("REG_SZ", ""), ("REG_SZ", f'"{exe}",0'),
                ("REG_SZ", f'"{exe}" "%1"')]

    def test_the_setup_registers_the_running_program_and_keeps_the_link_of_its_arguments(self):
        exe = self.platform.host_path(self.program.resolve())
        self.assertIsNone(self.registration())
        self.assertIsNone(self.host.ok("test_app_setup", {"args": [exe, "--x", ' "qvgame://open//?game=jx-birch" ']}))
        self.assertEqual(self.host.ok("deep_link_take"), {"action": "open", "game": "jx-birch"})
        self.assertIsNone(self.host.ok("deep_link_take"))
        # The registration runs on by itself: wait for all of it.
        try:
            wait_until("the whole registration", lambda: self.registration() == self.wanted(exe))
        except AssertionError:
            pass  # the comparison below shows what is registered
        self.assertEqual(self.registration(), self.wanted(exe))


if __name__ == "__main__":
    unittest.main()
