"""Blocking work (transfers, installers): many calls that stall hold no
other call back, the host keeps answering once the system refuses it new
threads, and it ends when its input closes while such calls still run."""
import json
import os
import subprocess
import tempfile
import unittest

from harness import BUILD_VERSION, HostTestCase, bin_dir, wait_until

NOBODY = 65534
OFFLINE = {"code": "OFFLINE", "message": "เชื่อมต่อ server ไม่ได้ — ตรวจสอบอินเทอร์เน็ตแล้วลองใหม่", "success": False}


STALL = 600  # seconds: longer than any limit of the calls that wait on it


class StalledCalls(HostTestCase):
    def setUp(self):
        super().setUp()
        self.standin.fault("/files/pictures/stalls.*", stall_before_head=STALL)

    def start_stalled_calls(self, host, count):
        """`count` download_files calls (a limit of 120 s each), all stalled at the server."""
        calls = [host.send("download_files", {"game": "g", "items": [
            {"url": f"{self.standin.base}/files/pictures/stalls{i}.png", "name": f"{i}.png"}]}) for i in range(count)]
        wait_until("every stalled call to reach the server",
                   lambda: len([r for r in self.standin.requests() if "stalls" in r["path"]]) == count)
        return calls

    def test_a_quick_post_answers_while_forty_calls_are_stalled(self):
        host = self.start_host()
        stalled = self.start_stalled_calls(host, 40)
        reply = host.ok("qv_api", {"path": "/qv/login", "body": {"identifier": "demo", "password": "demo1234"}})
        self.assertTrue(reply["success"], reply)
        self.assertEqual(host.answered(stalled), [], "the quick post came after stalled calls had ended")

    def test_closing_the_input_ends_the_host_with_its_calls_dropped(self):
        host = self.start_host()
        stalled = self.start_stalled_calls(host, 1)
        host.proc.stdin.close()
        # Generous: the host is meant to end within a second.
        try:
            host.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.fail("the host still runs 20 s after its input closed")
        self.assertEqual(host.proc.returncode, 0)
        host.stop()  # reads what the host wrote before it ended
        self.assertEqual(host.answered(stalled), [])


class ProcessLimit(unittest.TestCase):
    def test_blocking_commands_answer_when_no_thread_can_be_made(self):
        with tempfile.TemporaryDirectory() as home:
            # The limit binds only a user without the right to exceed it:
            # root runs the host as nobody.
            user = NOBODY if os.geteuid() == 0 else None
            if user is not None:
                os.chown(home, user, user)
            env = dict(os.environ, HOME=home, XDG_DATA_HOME=home, XDG_CONFIG_HOME=home, TMPDIR=home,
                       XDG_RUNTIME_DIR=home, QV_REGISTRY_DIR=home)
            # Nothing listens on port 9: every transfer fails at once.
            host = subprocess.Popen([str(bin_dir() / "qv-host"), "--api-base=https://127.0.0.1:9/api"],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env,
                                    user=user, group=user, extra_groups=[] if user is not None else None)
            try:
                def call(n, cmd, **args):
                    host.stdin.write(json.dumps({"id": n, "cmd": cmd, "args": args}) + "\n")
                    host.stdin.flush()
                    line = host.stdout.readline()
                    self.assertTrue(line, f"the host ended instead of answering {cmd}")
                    return json.loads(line)

                self.assertEqual(call(1, "app_version"), {"id": 1, "ok": BUILD_VERSION})
                # From here on the system makes no thread or process for this
                # user. Set by a process of the host's own user, which needs
                # no right beyond that.
                subprocess.run(["prlimit", "--pid", str(host.pid), "--nproc=1:1"], check=True, user=user, group=user, extra_groups=[] if user is not None else None)
                self.assertEqual(call(2, "qv_get", path="/qv/games"), {"id": 2, "ok": OFFLINE})
                self.assertEqual(call(3, "game_remote", updater="https://127.0.0.1:9/game.json"),
                                 {"id": 3, "error": "เชื่อมต่อ server ไม่ได้"})
                self.assertEqual(call(4, "app_version"), {"id": 4, "ok": BUILD_VERSION})
            finally:
                host.stdin.close()
                self.assertEqual(host.wait(60), 0)
                host.stdout.close()


if __name__ == "__main__":
    unittest.main()
