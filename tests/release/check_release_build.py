"""A plain configure of the source tree makes a release build: no test
hooks (setting overrides, the CA file, automation, test_emit) and no tests.
The hooks' release side is compiled nowhere else, so the sources that hold
it are checked to compile as configured (syntax only, to stay cheap)."""
import json
import pathlib
import shlex
import subprocess
import sys
import tempfile
import unittest

SOURCE, CMAKE = sys.argv[1], sys.argv[2]
# Each holds a release side: the host refuses the overrides, the launcher
# ignores them, the settings have none.
RELEASE_SIDES = ["launcher/tools/qv_host.cpp", "launcher/src/main.cpp", "launcher/src/core/settings.cpp"]


def syntax_only(entry):
    """The compile command of one file, checking its syntax only."""
    args, out, skip = shlex.split(entry["command"]), [], False
    for arg in args:
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT"):
            skip = True
        elif arg not in ("-c", "-MD"):
            out.append(arg)
    return out + ["-fsyntax-only"]


class PlainConfigure(unittest.TestCase):
    def test_is_a_release_build_that_compiles(self):
        with tempfile.TemporaryDirectory() as build:
            subprocess.run([CMAKE, "-S", SOURCE, "-B", build], check=True, stdout=subprocess.DEVNULL)
            cache = pathlib.Path(build, "CMakeCache.txt").read_text()
            self.assertIn("QV_TEST_BUILD:BOOL=OFF", cache)
            self.assertNotIn("QV_BUILD_TESTS:BOOL=ON", cache)
            commands = json.loads(pathlib.Path(build, "compile_commands.json").read_text())
            self.assertEqual([e["file"] for e in commands if "QV_TEST_BUILD" in e["command"]], [])
            for name in RELEASE_SIDES:
                with self.subTest(name):
                    [entry] = [e for e in commands if e["file"] == str(pathlib.Path(SOURCE, name))]
                    compiled = subprocess.run(syntax_only(entry), cwd=entry["directory"], capture_output=True,
                                              text=True)
                    self.assertEqual(compiled.returncode, 0, compiled.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
