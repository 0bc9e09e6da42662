"""The suite runner's exit status: a suite whose every test was skipped must
show as a skip, never as a pass, and a failure beside skips still fails."""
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


if __name__ == "__main__":
    unittest.main()
