"""The headless command host's line protocol, from outside."""
import json
import os
import subprocess
import tempfile
import unittest

from harness import BUILD_VERSION

BIN = os.environ.get("QV_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))


def run_host(lines, *settings, text=None, answers=None):
    """`lines` each with "\\n", or the raw input `text`. With `answers`, the
    input stays open until that many lines have come out: the host drops
    calls still running soon after its input closes, and a task's answer,
    even a quick one, must not race that."""
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/data", XDG_CONFIG_HOME=home + "/config",
                   TMPDIR=home, XDG_RUNTIME_DIR=home)
        if text is None:
            text = "".join(l + "\n" for l in lines)
        proc = subprocess.Popen([os.path.join(BIN, "qv-host"), *settings], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        try:
            proc.stdin.write(text)
            proc.stdin.flush()
            out = [proc.stdout.readline() for _ in range(answers or 0)]
            rest, err = proc.communicate(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    return proc.returncode, [json.loads(l) for l in "".join(out).splitlines() + rest.splitlines()], err


class HostProtocol(unittest.TestCase):
    def test_each_request_gets_one_answer_with_its_id(self):
        code, out, _ = run_host([
            '{"id":1,"cmd":"app_version","args":{}}',
            '{"id":"two","cmd":"app_version"}',
            '{"id":3,"cmd":"no_such_command","args":{}}',
            '{"id":4,"cmd":"qv_get","args":{}}',
            "not json",
            "",
        ], answers=5)
        self.assertEqual(code, 0)
        by_id = {json.dumps(line.get("id")): line for line in out}
        self.assertEqual(by_id["1"], {"id": 1, "ok": BUILD_VERSION})
        self.assertEqual(by_id['"two"'], {"id": "two", "ok": BUILD_VERSION})
        self.assertEqual(by_id["3"], {"id": 3, "error": "command no_such_command not found"})
        self.assertEqual(by_id["4"]["error"], "invalid args `path` for command `qv_get`: missing required key path")
        self.assertEqual(by_id["null"], {"id": None, "error": "qv-host: not a request"})
        self.assertEqual(len(out), 5)

    def test_outsized_requests_get_an_error_and_the_next_line_is_read(self):
        deep = "[" * 200000 + "]" * 200000
        padding = "x" * (5 * 1024 * 1024)
        code, out, _ = run_host([
            '{"id":%s,"cmd":"app_version","args":{}}' % deep,
            '{"id":1,"cmd":"app_version","args":{"x":%s}}' % deep,
            '{"id":2,"cmd":"app_version","args":{},"pad":"%s"}' % padding,
            '{"id":3,"cmd":"app_version","args":{}}',
        ])
        self.assertEqual(code, 0)
        self.assertEqual(out, [{"id": None, "error": "qv-host: not a request"},
                               {"id": None, "error": "qv-host: not a request"},
                               {"id": None, "error": "qv-host: request line too long"},
                               {"id": 3, "ok": BUILD_VERSION}])

    def test_a_line_at_the_cap_and_a_last_line_without_newline_are_read(self):
        def request(call_id, size):
            head = '{"id":%d,"cmd":"app_version","args":{},"pad":"' % call_id
            return head + "x" * (size - len(head) - 2) + '"}'
        cap = 4 * 1024 * 1024
        code, out, _ = run_host([], text=request(1, cap) + "\n" + request(2, cap + 1) + "\n" + request(3, 100))
        self.assertEqual(code, 0)
        self.assertEqual(out, [{"id": 1, "ok": BUILD_VERSION}, {"id": None, "error": "qv-host: request line too long"},
                               {"id": 3, "ok": BUILD_VERSION}])

    def test_refuses_unknown_settings(self):
        code, out, err = run_host([], "--no-such-setting=1")
        self.assertEqual(code, 2)
        self.assertEqual(out, [])
        self.assertIn("unknown setting: no-such-setting", err)


if __name__ == "__main__":
    unittest.main()
