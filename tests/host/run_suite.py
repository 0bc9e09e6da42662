"""Runs one module of command tests, as `python3 -m unittest -v MODULE` does,
with one difference in the exit status: when every test it ran was skipped
(the host is not built, no Wine prefix was made), it exits with SKIPPED, which
CTest's SKIP_RETURN_CODE reports as a skip rather than a pass. A suite that
also ran tests still passes when some were skipped on purpose (what Wine
cannot show): their reasons are in its verbose output.

    python3 run_suite.py [--retry-once-on TEXT] MODULE...

--retry-once-on runs a test that failed with TEXT in its failure once more,
alone, and passes it if that run passes. Every such retried failure is
printed and appended to the file $QV_RETRY_LOG, which `make test` shows at
its end, so a retry never hides what happened. Only a suite whose reason is
written where it is registered uses it.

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


def retry_once(result, text):
    """Runs each test that failed with `text` once more; the result then
    holds the second run's outcome for it."""
    for kind in (result.failures, result.errors):
        for test, trace in list(kind):
            if text not in trace or not isinstance(test, unittest.TestCase):
                continue
            report = f"{test.id()} failed with {text!r}; running it once more. Its failure:\n{trace}"
            print("\n" + report, file=sys.stderr)
            if os.environ.get("QV_RETRY_LOG"):
                with open(os.environ["QV_RETRY_LOG"], "a", encoding="utf-8") as log:
                    log.write(report + "\n")
            kind.remove((test, trace))
            again = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromName(test.id()))
            result.failures += again.failures
            result.errors += again.errors


def main(args):
    retry_text = None
    if args[:1] == ["--retry-once-on"]:
        retry_text, args = args[1], args[2:]
    names = args
    suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if retry_text:
        retry_once(result, retry_text)
    if not result.testsRun and not result.skipped:
        print("no tests were found in " + " ".join(names), file=sys.stderr)
    elif result.wasSuccessful() and exit_status(result) == SKIPPED:
        print("every test was skipped", file=sys.stderr)
    return exit_status(result)


if __name__ == "__main__":
    sys.path.insert(0, os.getcwd())  # the suite's folder, as with -m unittest
    sys.exit(main(sys.argv[1:]))
