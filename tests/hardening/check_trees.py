"""The trees of `make fuzz` and `make sanitize`, configured by the Makefile's
own commands (taken from `make -n`, so this cannot drift from it), have what
those targets need: the fuzz tree a qv-fuzzers target with a harness for every
seed corpus, the sanitized tree the native tests, built with the sanitizers.
The sanitized tree, a test build like `make test`'s, also shows that every
test is labelled with its suite, which `make sanitize` selects by.
Nothing is built; a run takes as long as two configures."""
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])


def make_commands(fuzz_build, sanitize_build):
    """The shell commands `make fuzz sanitize` would run into those trees,
    one per command with its continued lines joined."""
    # A make above this one (make test) must not lend this one its job slots.
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    out = subprocess.run(["make", "-n", "-s", "-C", str(SOURCE), "fuzz", "sanitize",
                          f"FUZZ_BUILD={fuzz_build}", f"SANITIZE_BUILD={sanitize_build}"],
                         env=env, check=True, capture_output=True, text=True).stdout
    return [c.strip() for c in out.replace("\\\n", " ").splitlines() if c.strip()]


def start(command):
    return subprocess.Popen(["bash", "-c", command], cwd=SOURCE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)


def finish(command, proc):
    out = proc.communicate()[0]
    if proc.returncode != 0:
        raise AssertionError(f"{command}\n{out[-4000:]}")
    return out


def run(command):
    return finish(command, start(command))


def configures(command, build):
    return "cmake --build" not in command and re.search(r"(scripts/configure|cmake) .*" + re.escape(build), command)


class HardeningTrees(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.fuzz = str(pathlib.Path(cls.tmp.name, "fuzz"))
        cls.sanitize = str(pathlib.Path(cls.tmp.name, "sanitize"))
        cls.commands = make_commands(cls.fuzz, cls.sanitize)
        steps = {build: [c for c in cls.commands if configures(c, build)] for build in (cls.fuzz, cls.sanitize)}
        for build, found in steps.items():
            if not found:
                raise AssertionError(f"make configures nothing into {build}:\n" + "\n".join(cls.commands))
        # The two trees side by side; each tree's own steps in order.
        running = [(c, start(" && ".join(c))) for c in steps.values()]
        for command, proc in running:
            finish(" && ".join(command), proc)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_fuzz_tree_has_a_harness_for_every_corpus(self):
        targets = {line.split(":")[0] for line in run(f"ninja -C {self.fuzz} -t targets all").splitlines()}
        self.assertIn("qv-fuzzers", targets)
        corpora = sorted(p.name for p in (SOURCE / "launcher" / "fuzz" / "corpus").iterdir() if p.is_dir())
        self.assertTrue(corpora)
        self.assertEqual([n for n in corpora if f"qv-fuzz-{n}" not in targets], [])

    def test_sanitized_tree_lists_the_native_tests(self):
        cache = pathlib.Path(self.sanitize, "CMakeCache.txt").read_text()
        for language in ("C", "CXX"):
            with self.subTest(language):
                self.assertRegex(cache, rf"CMAKE_{language}_FLAGS:STRING=.*-fsanitize=address,undefined")
        # The Makefile's own ctest line, listing instead of running.
        [listing] = [c for c in self.commands if " ctest " in c and self.sanitize in c]
        names = re.findall(r"Test +#\d+: (\S+)", run(listing + " -N"))
        corpora = [p.name for p in (SOURCE / "launcher" / "fuzz" / "corpus").iterdir() if p.is_dir()]
        for wanted in ["fuzz." + n for n in corpora] + ["window.real_launcher", "host.api", "host.games.Launch"]:
            with self.subTest(wanted):
                self.assertIn(wanted, names)
        self.assertEqual([n for n in names if n.startswith("page.")], [], "the page's tests run outside")

    def test_every_test_is_labelled_with_the_suite_that_begins_its_name(self):
        # A suite named or labelled otherwise escapes `ctest -L`, and
        # `make sanitize`, which leaves out the label page only.
        shown = json.loads(run(f"ctest --test-dir {self.sanitize} --show-only=json-v1"))
        # <program>_NOT_BUILT stands for a GoogleTest program's tests until
        # it is built, when they are listed with the module's name and label.
        labels = {test["name"]: next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
                  for test in shown["tests"] if not test["name"].endswith("_NOT_BUILT")}
        self.assertIn("page.e2e", labels)
        self.assertEqual({name: found for name, found in labels.items() if found != [name.split(".")[0]]}, {})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
