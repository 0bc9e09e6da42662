"""The suite runner's exit status: a suite whose every test was skipped must
show as a skip, never as a pass, and a failure beside skips still fails; a
retry is taken only for the one failure text it is given, once, and logged."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

import run_suite


def outcome(*kinds):
    """The result of a suite of one test per kind, run quietly."""
    class Cases(unittest.TestCase):
        def runTest(self):
            {"pass": lambda: None,
             "skip": lambda: self.skipTest("not here"),
             "fail": lambda: self.fail("wrong")}[self.kind]()
    suite = unittest.TestSuite()
    for kind in kinds:
        case = Cases()
        case.kind = kind
        suite.addTest(case)
    result = unittest.TestResult()
    suite.run(result)
    return result


class ExitStatus(unittest.TestCase):
    def test_by_what_ran(self):
        for kinds, status in [
            (("pass",), 0),
            (("pass", "skip"), 0),  # a skip on purpose beside tests that ran
            (("skip",), run_suite.SKIPPED),
            (("skip", "skip"), run_suite.SKIPPED),
            (("skip", "fail"), 1),
            (("pass", "fail"), 1),
            ((), 1),  # nothing to run is a fault of the registration
        ]:
            with self.subTest(kinds=kinds):
                self.assertEqual(run_suite.exit_status(outcome(*kinds)), status)

    def test_a_class_skipped_in_its_set_up_is_a_skip(self):
        class Skipped(unittest.TestCase):
            @classmethod
            def setUpClass(cls):
                raise unittest.SkipTest("no Wine prefix")

            def test_nothing(self):
                pass
        result = unittest.TestResult()
        unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(Skipped)).run(result)
        self.assertEqual(run_suite.exit_status(result), run_suite.SKIPPED)


FLAKY = """import os, pathlib, unittest
class Flaky(unittest.TestCase):
    def test_it(self):
        runs = pathlib.Path("runs")
        runs.write_text(runs.read_text() + "x" if runs.exists() else "x")
        if len(runs.read_text()) <= int(os.environ["FAILS"]):
            raise RuntimeError(os.environ["TEXT"])
"""


class RetryOnce(unittest.TestCase):
    def test_only_the_given_failure_and_only_once(self):
        for fails, text, status, runs, logged in [
            (0, "peer not OK", 0, 1, 0),
            (1, "peer not OK", 0, 2, 1),
            (2, "peer not OK", 1, 2, 1),  # failed again: a fault, not a fluke
            (1, "another fault", 1, 1, 0),
        ]:
            with self.subTest(fails=fails, text=text), tempfile.TemporaryDirectory() as tmp:
                pathlib.Path(tmp, "flaky_case.py").write_text(FLAKY)
                log = pathlib.Path(tmp, "retried.log")
                done = subprocess.run([sys.executable, str(pathlib.Path(run_suite.__file__).resolve()),
                                       "--retry-once-on", "peer not OK", "flaky_case"], cwd=tmp,
                                      env=dict(os.environ, FAILS=str(fails), TEXT=text, QV_RETRY_LOG=str(log)),
                                      capture_output=True, text=True)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertEqual(len(pathlib.Path(tmp, "runs").read_text()), runs)
                entries = log.read_text().count("flaky_case.Flaky.test_it failed with") if log.exists() else 0
                self.assertEqual(entries, logged)
                self.assertEqual(done.stderr.count("running it once more"), logged)


if __name__ == "__main__":
    unittest.main()
