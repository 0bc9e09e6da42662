"""The unused-include check itself: it must fail on an include planted
where nothing uses it, name that include alone, and do so for both
compilers it reads (the Linux build's and mingw-w64's)."""
import contextlib
import io
import json
import pathlib
import shutil
import tempfile
import unittest

import check_includes

FIXTURES = pathlib.Path(__file__).resolve().parent / "fixtures"


class PlantedInclude(unittest.TestCase):
    def check(self, fixture, compiler):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            (root / "src").mkdir()
            source = root / "src" / fixture
            shutil.copy(FIXTURES / fixture, source)
            (root / "compile_commands.json").write_text(json.dumps([{
                "directory": str(root), "file": str(source),
                "command": f"{compiler} -std=c++20 -Wall -o {fixture}.o -c {source}"}]))
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = check_includes.main(["check_includes.py", str(root), str(root), "src"])
            return status, out.getvalue()

    def test_a_planted_unused_include_fails_the_check(self):
        for fixture, compiler, line in [("planted.cpp", "/usr/bin/c++", 3),
                                        ("planted_win32.cpp", "/usr/bin/x86_64-w64-mingw32-g++-posix", 5)]:
            with self.subTest(fixture=fixture):
                status, out = self.check(fixture, compiler)
                self.assertEqual(status, 1, out)
                unused = [text for text in out.splitlines() if ": unused: " in text]
                self.assertEqual(unused, [f"src/{fixture}:{line}: unused: #include <map>"], out)

    def test_a_source_the_tool_cannot_compile_is_no_pass(self):
        status, out = self.check("planted_win32.cpp", "/usr/bin/c++")  # no <windows.h> here
        self.assertEqual(status, 2, out)


if __name__ == "__main__":
    unittest.main()
