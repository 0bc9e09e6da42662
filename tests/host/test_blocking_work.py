"""Blocking work (transfers, installers) under a process limit: the host
keeps answering once the system refuses it new threads."""
import json
import os
import subprocess
import tempfile
import unittest

from harness import bin_dir

NOBODY = 65534
OFFLINE = {"code": "OFFLINE", "message": "เชื่อมต่อ server ไม่ได้ — ตรวจสอบอินเทอร์เน็ตแล้วลองใหม่", "success": False}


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

                self.assertEqual(call(1, "app_version"), {"id": 1, "ok": "1.0.16"})
                # From here on the system makes no thread or process for this
                # user. Set by a process of the host's own user, which needs
                # no right beyond that.
                subprocess.run(["prlimit", "--pid", str(host.pid), "--nproc=1:1"], check=True, user=user, group=user, extra_groups=[] if user is not None else None)
                self.assertEqual(call(2, "qv_get", path="/qv/games"), {"id": 2, "ok": OFFLINE})
                self.assertEqual(call(3, "game_remote", updater="https://127.0.0.1:9/game.json"),
                                 {"id": 3, "error": "เชื่อมต่อ server ไม่ได้"})
                self.assertEqual(call(4, "app_version"), {"id": 4, "ok": "1.0.16"})
            finally:
                host.stdin.close()
                self.assertEqual(host.wait(60), 0)
                host.stdout.close()


if __name__ == "__main__":
    unittest.main()
