"""Runs one module of command tests, as `python3 -m unittest -v MODULE` does,
with one difference in the exit status: when every test it ran was skipped
(the host is not built, no Wine prefix was made), it exits with SKIPPED, which
CTest's SKIP_RETURN_CODE reports as a skip rather than a pass. A suite that
also ran tests still passes when some were skipped on purpose (what Wine
cannot show): their reasons are in its verbose output.

    python3 run_suite.py MODULE...

Exit status: 0 passed, 1 failed or nothing to run, SKIPPED all skipped."""
import os
import sys
import unittest

SKIPPED = 77


def exit_status(result):
    if not result.wasSuccessful():
        return 1
    # A class or module that skips in its set-up adds a skip without a test run.
    skipped_tests = sum(1 for test, _ in result.skipped if isinstance(test, unittest.TestCase))
    if result.skipped and result.testsRun == skipped_tests:
        return SKIPPED
    return 0 if result.testsRun else 1


def main(names):
    suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.testsRun and not result.skipped:
        print("no tests were found in " + " ".join(names), file=sys.stderr)
    elif result.wasSuccessful() and exit_status(result) == SKIPPED:
        print("every test was skipped", file=sys.stderr)
    return exit_status(result)


if __name__ == "__main__":
    sys.path.insert(0, os.getcwd())  # the suite's folder, as with -m unittest
    sys.exit(main(sys.argv[1:]))
