"""The layer order of the native program, as launcher/CMakeLists.txt builds
it: a module may include its own headers and those of the modules its
library links, directly or through another (`qv_module(games qv_net ...)`).
Every module compiles against the same include folder, so an include that
reaches up (core including app/...) compiles; this finds it.

    python3 check_layers.py SOURCE_ROOT    exit status 1 and the faults, if any
"""
import pathlib
import re
import sys
import unittest

SOURCE = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
MODULE_CALL = re.compile(r"^\s*qv_module\((\w+)([^)]*)\)", re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s*["<](\w+)/[^">]+[">]', re.M)


def allowed_modules(cmake_text):
    """{module: the modules it may include}, from the qv_module calls."""
    links = {}
    for name, deps in MODULE_CALL.findall(cmake_text):
        links.setdefault(name, set()).update(d[3:] for d in deps.split() if d.startswith("qv_"))
    allowed = {}

    def reach(name, path=()):
        if name in path:
            raise ValueError("the modules link in a circle: " + " -> ".join(path + (name,)))
        if name not in allowed:
            found = {name}
            for dep in links.get(name, ()):
                found |= reach(dep, path + (name,))
            allowed[name] = found
        return allowed[name]

    for name in links:
        reach(name)
    return allowed


def layer_faults(cmake_text, sources):
    """The includes against the layer order among `sources`, pairs of a path
    under launcher/src ("core/base64.cpp") and its text. Files outside a
    module (main.cpp, which puts the layers together) may include any."""
    allowed = allowed_modules(cmake_text)
    faults = []
    for path, text in sources:
        module = pathlib.PurePosixPath(path).parts[0]
        if module not in allowed:
            continue
        for included in INCLUDE.findall(text):
            if included in allowed and included not in allowed[module]:
                faults.append(f"launcher/src/{path}: includes {included}/ (a {module} file may include "
                              f"{', '.join(sorted(allowed[module]))})")
    return faults


def tree_sources(root):
    src = root / "launcher" / "src"
    return [(p.relative_to(src).as_posix(), p.read_text(encoding="utf-8"))
            for p in sorted(src.rglob("*")) if p.suffix in (".h", ".cpp")]


def cmake_text(root):
    return (root / "launcher" / "CMakeLists.txt").read_text()


class Layers(unittest.TestCase):
    def test_the_sources_follow_the_layers(self):
        self.assertEqual(layer_faults(cmake_text(SOURCE), tree_sources(SOURCE)), [])

    def test_an_include_that_reaches_up_is_found(self):
        cmake = cmake_text(SOURCE)
        for path, line, fault in [
            ("core/base64.cpp", '#include "app/dispatch.h"', "includes app/"),
            ("platform/linux/process.cpp", '#include "runtime/runtime.h"', "includes runtime/"),
            ("api/api_client.cpp", '#include "games/local_games.h"', "includes games/"),
            ("games/launch.cpp", "#  include <update/manifest.h>", "includes update/"),
            ("shell/shell.cpp", '#include "api/session.h"', "includes api/"),
            ("core/json.h", '#include "core/result.h"', None),  # its own layer
            ("games/launch.cpp", '#include "api/api_client.h"', "includes api/"),
            ("net/http_client.cpp", '#include "api/api_rules.h"', "includes api/"),
            ("games/release.cpp", '#include "net/http_client.h"', None),  # games links net
            ("app/dispatch.cpp", '#include "update/manifest.h"', None),
            ("main.cpp", '#include "shell/shell.h"', None),  # puts the layers together
            ("core/text.cpp", '#include "build_settings.h"', None),  # not a module's folder
        ]:
            with self.subTest(path=path, line=line):
                faults = layer_faults(cmake, [(path, "// planted\n" + line + "\n")])
                if fault is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn(f"launcher/src/{path}: {fault}", faults[0])

    def test_the_order_comes_from_the_libraries(self):
        allowed = allowed_modules(cmake_text(SOURCE))
        self.assertEqual(allowed["core"], {"core"})
        self.assertEqual(allowed["shell"], {"shell", "core", "platform"})
        self.assertEqual(allowed["app"],
                         {"app", "api", "games", "files", "update", "net", "runtime", "platform", "core"})
        self.assertEqual(allowed["net"], {"net", "runtime", "platform", "core"})
        with self.assertRaisesRegex(ValueError, "circle: a -> b -> a"):
            allowed_modules("qv_module(a qv_b)\nqv_module(b qv_a)\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
