"""qv_api, qv_get and qv_has_session through qv-host against the stand-in:
what the server receives, what the page gets back, and the saved session."""

import base64
import contextlib
import fcntl
import hashlib
import json
import os
import socket
import struct
import unittest

from harness import PLATFORM_NAME, HostTestCase, QvHost
from platforms import THAI_PROFILE

OFFLINE = {"code": "OFFLINE", "message": "เชื่อมต่อ server ไม่ได้ — ตรวจสอบอินเทอร์เน็ตแล้วลองใหม่", "success": False}
BAD_RESPONSE = {"code": "BAD_RESPONSE", "message": "server ตอบกลับไม่ถูกต้อง — ลองใหม่อีกครั้ง", "success": False}
DEMO = {"identifier": "demo", "password": "demo1234"}
SIGN_OUT_FAILED = "ออกจากระบบไม่สำเร็จ — ลบ session ที่บันทึกไว้ในเครื่องนี้ไม่ได้: "
FS_IOC_GETFLAGS, FS_IOC_SETFLAGS, FS_IMMUTABLE_FL = 0x80086601, 0x40086602, 0x10


def set_immutable(path, on):
    fd = os.open(path, os.O_RDONLY)
    try:
        flags = struct.unpack("i", fcntl.ioctl(fd, FS_IOC_GETFLAGS, struct.pack("i", 0)))[0]
        flags = flags | FS_IMMUTABLE_FL if on else flags & ~FS_IMMUTABLE_FL
        fcntl.ioctl(fd, FS_IOC_SETFLAGS, struct.pack("i", flags))
    finally:
        os.close(fd)


@contextlib.contextmanager
def undeletable(path, test):
    """Keeps the file from being deleted, on Linux and under Wine alike: the
    immutable flag for root, a folder without write permission for others."""
    if os.geteuid() == 0:
        try:
            set_immutable(path, True)
        except OSError as e:
            test.skipTest(f"this file system keeps no file from root: {e}")
        try:
            yield
        finally:
            set_immutable(path, False)
    else:
        path.parent.chmod(0o500)
        try:
            yield
        finally:
            path.parent.chmod(0o700)


class ApiTestCase(HostTestCase):
    def setUp(self):
        super().setUp()
        self.host = self.start_host()

    def api(self, path, body=None):
        args = {"path": path}
        if body is not None:
            args["body"] = body
        return self.host.ok("qv_api", args)

    def get(self, path):
        return self.host.ok("qv_get", {"path": path})

    def sign_in(self):
        reply = self.api("/qv/login", DEMO)
        self.assertTrue(reply["success"], reply)
        return reply

    @property
    def session_file(self):
        return self.host.folder_of("app_data") / "com.vardel.qvgame" / "qv_session.json"

    def has_session(self):
        return self.host.ok("qv_has_session")

    def last_sent(self, path):
        seen = self.standin.requests("/api" + path)
        self.assertTrue(seen, f"nothing was sent to {path}")
        return seen[-1]


class SessionTest(ApiTestCase):
    def test_sign_in_keeps_the_session_from_the_page_and_later_posts_carry_it(self):
        self.assertFalse(self.has_session())
        reply = self.sign_in()
        self.assertNotIn("session", reply)
        self.assertEqual(reply["account"]["username"], "demo")
        self.assertTrue(self.has_session())

        library = self.api("/qv/library")
        self.assertTrue(library["success"], library)
        carried = self.last_sent("/qv/library")["json"]["session"]
        self.assertIsInstance(carried, str)
        self.assertNotIn(carried.encode(), self.session_file.read_bytes())
        self.assertNotIn(carried.encode("utf-16-le"), self.session_file.read_bytes())
        if self.platform.shows_modes:
            self.assertEqual(self.session_file.stat().st_mode & 0o777, 0o600)

        # A new run of the launcher finds it again.
        self.host.stop()
        self.host = self.start_host()
        self.assertTrue(self.api("/qv/me")["success"])

    def test_post_body_is_compact_with_sorted_keys_and_the_saved_session_wins(self):
        self.api("/qv/echo", {"z": 1, "a": {"y": "ไทย", "b": [2, 1]}, "session": "the page's"})
        self.assertEqual(self.last_sent("/qv/echo")["body"],
                         '{"a":{"b":[2,1],"y":"ไทย"},"session":"the page\'s","z":1}')
        self.assertEqual(self.last_sent("/qv/echo")["headers"]["content-type"], "application/json")
        self.sign_in()
        for name, body, want in [("null", None, {}), ("array", [1, 2], {}), ("text", "hi", {}),
                                 ("object", {"session": "the page's", "x": 1}, {"x": 1})]:
            with self.subTest(name):
                self.host.ok("qv_api", {"path": "/qv/echo", "body": body})
                sent = self.last_sent("/qv/echo")["json"]
                self.assertIsInstance(sent.pop("session"), str)
                self.assertNotEqual(self.last_sent("/qv/echo")["json"]["session"], "the page's")
                self.assertEqual(sent, want)

    def test_any_reply_with_a_text_session_stores_it(self):
        self.standin.fault("/api/qv/odd", times=1, json={"success": False, "session": "from-a-failure"})
        self.assertEqual(self.api("/qv/odd"), {"success": False})
        self.api("/qv/echo")
        self.assertEqual(self.last_sent("/qv/echo")["json"], {"session": "from-a-failure"})

        self.standin.fault("/api/qv/odd", times=1, json={"success": True, "session": None})
        self.assertEqual(self.api("/qv/odd"), {"session": None, "success": True})
        self.api("/qv/echo")
        self.assertEqual(self.last_sent("/qv/echo")["json"], {"session": "from-a-failure"})

    def test_rejected_session_is_removed_only_for_the_exact_codes(self):
        self.sign_in()
        for code in ["no_session", "NO_SESSION "]:
            with self.subTest(code):
                self.standin.fault("/api/qv/library", times=1, json={"success": False, "code": code})
                self.api("/qv/library")
                self.assertTrue(self.session_file.exists())
        self.standin.post("/__control/ban", {"username": "demo"})
        self.assertEqual(self.api("/qv/library")["code"], "BANNED")
        self.assertFalse(self.session_file.exists())
        self.assertFalse(self.has_session())

        self.sign_in_again_as("dev", "dev12345")
        self.standin.fault("/api/qv/library", times=1, json={"success": False, "code": "NO_SESSION"})
        self.assertEqual(self.api("/qv/library")["code"], "NO_SESSION")
        self.assertFalse(self.session_file.exists())

    def sign_in_again_as(self, user, password):
        reply = self.api("/qv/login", {"identifier": user, "password": password})
        self.assertTrue(reply["success"], reply)

    def test_reply_that_brings_a_session_and_rejects_the_old_leaves_no_file(self):
        self.sign_in()
        self.standin.fault("/api/qv/me", times=1, json={"success": False, "code": "NO_SESSION", "session": "new"})
        self.assertEqual(self.api("/qv/me"), {"code": "NO_SESSION", "success": False})
        self.assertFalse(self.session_file.exists())

    def test_sign_out_removes_the_session_whatever_comes_back(self):
        for name, fault in [("answered", None), ("HTML", {"body": "<html>", "content_type": "text/html"}),
                            ("no answer", {"close_before_head": True})]:
            with self.subTest(name):
                self.sign_in()
                self.assertTrue(self.session_file.exists())
                if fault:
                    self.standin.fault("/api/qv/logout", times=1, **fault)
                self.api("/qv/logout")
                self.assertFalse(self.session_file.exists())
                self.assertFalse(self.has_session())

    def test_a_read_only_session_file_is_replaced_and_removed_by_every_way(self):
        # A backup tool, a sync client or the player may mark the file
        # read-only; under Wine that is the file without write permission.
        ways = [("sign-out", lambda: self.api("/qv/logout")),
                ("rejected", lambda: (self.standin.fault("/api/qv/library", times=1,
                                                         json={"success": False, "code": "NO_SESSION"}),
                                      self.api("/qv/library")))]
        for name, way in ways:
            with self.subTest(name):
                self.sign_in()
                self.session_file.chmod(0o400)
                way()
                self.assertFalse(self.session_file.exists())
                self.host.stop()
                self.host = self.start_host()
                self.assertFalse(self.has_session(), "also after a restart")
        self.sign_in()
        self.api("/qv/me")
        old = self.last_sent("/qv/me")["json"]["session"]
        self.session_file.chmod(0o400)
        self.sign_in_again_as("dev", "dev12345")
        self.api("/qv/me")
        self.assertNotEqual(self.last_sent("/qv/me")["json"]["session"], old, "the new session was stored")

    def test_a_sign_out_that_cannot_remove_the_session_says_so(self):
        self.sign_in()
        with undeletable(self.session_file, self):
            reply = self.api("/qv/logout")
            self.assertEqual((reply["code"], reply["success"]), ("SIGN_OUT_FAILED", False))
            self.assertTrue(reply["message"].startswith(SIGN_OUT_FAILED), reply["message"])
            self.assertGreater(len(reply["message"]), len(SIGN_OUT_FAILED), "with the system's text")
            self.assertTrue(self.has_session(), "what the page is told is what stays")
        self.assertTrue(self.api("/qv/logout")["success"])
        self.assertFalse(self.has_session())

    def test_start_and_sign_out_remove_only_what_killed_writes_left(self):
        # What a write ended before its rename leaves: a sealed copy of a session.
        stale = [".qv_session.json.0123456789abcdef.tmp", ".qv_session.json.fedcba9876543210.tmp"]
        look_alikes = [".qv_session.json.0123456789ABCDEF.tmp", ".qv_session.json.0123456789abcdef.tmp.bak",
                       ".qv_session.json.ไทย.tmp", "qv_session.json.0123456789abcdef.tmp"]
        self.sign_in()
        folder = self.session_file.parent

        def plant():
            for name in stale + look_alikes:
                (folder / name).write_bytes(b"sealed")

        def left():
            return sorted(p.name for p in folder.iterdir() if p.name != "qv_session.json")

        plant()
        self.host.stop()
        self.host = self.start_host()
        self.assertTrue(self.has_session())
        self.assertEqual(left(), sorted(look_alikes))
        plant()
        self.api("/qv/logout")
        self.assertFalse(self.session_file.exists())
        self.assertEqual(left(), sorted(look_alikes))

    def test_files_that_do_not_open_give_no_session_and_stay(self):
        self.sign_in()
        sealed = self.session_file.read_bytes()
        # A signature that would match, so only the missing seal refuses it.
        sig = hashlib.sha256(b"QVGM-SESSION-SIGNING-KEY1|abc").hexdigest()
        for name, content in [("a byte changed", sealed[:-1] + bytes([sealed[-1] ^ 1])),
                              ("torn", sealed[: len(sealed) // 2]),
                              ("in the clear", json.dumps({"session": "abc", "sig": sig}).encode())]:
            with self.subTest(name):
                self.session_file.write_bytes(content)
                self.assertFalse(self.has_session())
                self.assertTrue(self.session_file.exists())
                self.api("/qv/echo")
                self.assertNotIn("session", self.last_sent("/qv/echo")["json"])
        # The next session that a reply brings replaces it.
        self.sign_in()
        self.assertTrue(self.has_session())

    @unittest.skipUnless(PLATFORM_NAME == "linux", "a FIFO is a Linux file; Windows keeps its pipes apart from files")
    def test_a_fifo_in_the_files_place_is_no_session_and_holds_nothing_up(self):
        # qv_has_session answers on the main thread: were the FIFO opened as
        # a file, it and every command after it would wait for a writer.
        self.session_file.parent.mkdir(parents=True, exist_ok=True)
        os.mkfifo(self.session_file, 0o600)
        self.assertIs(self.has_session(), False)
        self.assertIsInstance(self.host.ok("app_version"), str, "the next command is answered")
        self.api("/qv/echo")
        self.assertNotIn("session", self.last_sent("/qv/echo")["json"])
        self.sign_in()
        self.assertTrue(self.has_session(), "the next session replaces it")

    def test_several_posts_in_flight_each_get_their_answer(self):
        self.sign_in()
        ids = [self.host.send("qv_api", {"path": "/qv/me"}) for _ in range(8)]
        for call_id in ids:
            self.assertTrue(self.host.wait(call_id)["ok"]["success"])


class RepliesTest(ApiTestCase):
    def test_server_replies_reach_the_page_with_sorted_keys(self):
        self.standin.fault("/api/qv/(odd|games)", json={"z": 1, "a": {"y": 1, "b": 2}})
        for reply in [self.api("/qv/odd"), self.get("/qv/games")]:
            self.assertEqual(list(reply), ["a", "z"])
            self.assertEqual(list(reply["a"]), ["b", "y"])

    def test_unreadable_replies_are_bad_responses_for_posts_and_offline_for_reads(self):
        cases = [
            ("HTML", {"body": "<html>hi</html>", "content_type": "text/html"}),
            ("500 with HTML", {"status": 500, "body": "<html>oops</html>", "content_type": "text/html"}),
            ("empty", {"body": ""}),
            ("cut short", {"cut_after": 10}),
            # What arrived is JSON too; only the missing close_notify tells.
            ("cut short without a length", {"body": "12345", "no_length": True, "cut_after": 3}),
            ("invalid UTF-8", {"body_base64": base64.b64encode(b'{"message":"\xff\xfe"}').decode()}),
            ("two values", {"body": "{} {}"}),
            # 120 KB, far under the size cap, but nested past any depth worth reading.
            ("nested 60,000 levels", {"body": "[" * 60000 + "]" * 60000}),
        ]
        for name, fault in cases:
            with self.subTest(name):
                self.standin.fault("/api/qv/games", times=2, **fault)
                self.assertEqual(self.api("/qv/games"), BAD_RESPONSE)
                self.assertEqual(self.get("/qv/games"), OFFLINE)

    def test_any_status_with_json_is_an_answer(self):
        error = {"code": "SERVER", "message": "server ขัดข้อง", "success": False}
        self.standin.fault("/api/qv/games", times=2, status=500, json=error)
        self.assertEqual(self.api("/qv/games"), error)
        self.assertEqual(self.get("/qv/games"), error)
        self.standin.fault("/api/qv/games", times=2, json=None)
        self.assertIsNone(self.api("/qv/games"))
        self.assertIsNone(self.get("/qv/games"))

    def test_a_slow_server_is_waited_for(self):
        # Far inside the limits (30 s for posts, 20 s for reads): a limit set
        # in the wrong unit would cut these off.
        self.standin.fault("/api/qv/login", times=1, stall_before_head=1)
        self.standin.fault("/api/qv/games", times=1, stall_after_head=1)
        post = self.host.send("qv_api", {"path": "/qv/login", "body": DEMO})
        read = self.host.send("qv_get", {"path": "/qv/games"})
        self.assertTrue(self.host.wait(post)["ok"]["success"])
        self.assertTrue(self.host.wait(read)["ok"]["success"])

    def test_no_answer_is_offline(self):
        self.standin.fault("/api/qv/games", times=2, close_before_head=True)
        self.assertEqual(self.api("/qv/games"), OFFLINE)
        self.assertEqual(self.get("/qv/games"), OFFLINE)

    def test_nothing_listening_is_offline_and_the_session_stays(self):
        self.sign_in()
        self.host.stop()
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            closed_port = probe.getsockname()[1]
        self.host = QvHost(self.folder, [f"--api-base=https://127.0.0.1:{closed_port}/api",
                                         f"--ca-file={self.platform.host_path(self.standin.ca_file)}"], self.platform)
        self._hosts.append(self.host)
        self.assertEqual(self.api("/qv/library"), OFFLINE)
        self.assertEqual(self.get("/qv/games"), OFFLINE)
        self.assertTrue(self.has_session())


class ReadsTest(ApiTestCase):
    def test_reads_carry_no_session_and_pass_the_reply_unchanged(self):
        self.sign_in()
        self.standin.fault("/api/qv/games", times=1, json={"success": True, "session": "public"})
        self.assertEqual(self.get("/qv/games?lang=th"), {"session": "public", "success": True})
        sent = self.last_sent("/qv/games")
        self.assertEqual((sent["method"], sent["query"], sent["body"]), ("GET", "lang=th", ""))
        self.assertNotIn("content-type", sent["headers"])
        self.assertEqual(sent["headers"]["user-agent"], "QV-GAME/1.0.0")
        # The reply's "session" was not stored: the saved one still goes out.
        self.api("/qv/echo")
        self.assertNotEqual(self.last_sent("/qv/echo")["json"]["session"], "public")

    def test_gallery_of_the_catalogue(self):
        games = self.get("/qv/games")["games"]
        self.assertTrue(all("id" in g and "cover" in g for g in games))
        images = self.get(f"/qv/games/{games[0]['id']}/gallery")["images"]
        self.assertTrue(images[0]["url"].startswith(self.standin.base + "/files/"))


class PathRulesTest(ApiTestCase):
    def test_refused_paths_send_nothing(self):
        self.sign_in()
        self.standin.reset()
        cases = [("", True, True), ("/qv", True, True), ("/QV/games", True, True), ("/qx/games", True, True),
                 ("/qv/../admin", True, True), ("/qv/a..b", True, True), ("qv/games", True, True),
                 # A server that decodes "%2e" before it resolves dot segments would climb.
                 ("/qv/%2e%2e/%2e%2e/admin", True, True), ("/qv/.%2E/admin", True, True),
                 ("/qv/games?x=1", True, False),
                 # The address sent would not be the one checked: a NUL ends it, "#" starts a part never sent.
                 ("/qv/logout\u0000x", True, True), ("/qv/logout#x", True, True), ("/qv/games?x=1#y", True, True),
                 ("/qv/logout\n", True, True), ("/qv/a\u007fb", True, True)]
        for path, post_refused, get_refused in cases:
            with self.subTest(path):
                if post_refused:
                    self.assertEqual(self.host.error("qv_api", {"path": path, "body": {}}), "bad path")
                if get_refused:
                    self.assertEqual(self.host.error("qv_get", {"path": path}), "bad path")
                else:
                    self.get(path)
        self.assertEqual([r["path"] + "?" + r["query"] for r in self.standin.requests()], ["/api/qv/games?x=1"])
        self.assertTrue(self.session_file.exists())

    def test_bare_prefix_is_a_path(self):
        self.api("/qv/")
        self.assertEqual(self.standin.requests()[-1]["path"], "/api/qv/")


@unittest.skipUnless(PLATFORM_NAME == "wine", "drives the Windows host")
class SavedSession(HostTestCase):
    """The session file as the data-protection API seals it for the user,
    with no extra entropy, in a roaming folder of a Thai profile."""

    def setUp(self):
        super().setUp()
        roaming = self.platform.move_folder("app_data",
                                            self.platform.drive_c / "users" / THAI_PROFILE / "AppData" / "Roaming")
        self.file = roaming / "com.vardel.qvgame" / "qv_session.json"
        self.protect = self.platform.program("qv-protect.exe")

    def seal_tool(self, action, source, target, *entropy):
        """qv-protect.exe: True when the system sealed or opened the bytes."""
        done = self.platform.run(self.protect, action, self.platform.host_path(source),
                                 self.platform.host_path(target), *entropy, check=False)
        self.assertIn(done.returncode, (0, 2), done.stderr)
        return done.returncode == 0

    def test_files_sealed_without_entropy_are_read_and_written(self):
        host = self.start_host()
        self.assertTrue(host.ok("qv_api", {"path": "/qv/login", "body": {"identifier": "demo",
                                                                          "password": "demo1234"}})["success"])
        # What the launcher wrote opens as any program of the user opens it.
        plain = self.folder / "plain.json"
        self.assertTrue(self.seal_tool("unprotect", self.file, plain), "sealed with something extra")
        self.assertFalse(self.seal_tool("unprotect", self.file, self.folder / "x", "QVDP1"))
        session = json.loads(plain.read_text(encoding="utf-8"))["session"]
        host.stop()
        # Sealed by another program, without extra entropy and with "QVDP1".
        for entropy in [(), ("QVDP1",)]:
            with self.subTest(entropy=entropy):
                self.assertTrue(self.seal_tool("protect", plain, self.file, *entropy))
                host = self.start_host()
                self.assertIs(host.ok("qv_has_session"), True)
                self.assertTrue(host.ok("qv_api", {"path": "/qv/me"})["success"])
                self.assertEqual(self.standin.requests("/api/qv/me")[-1]["json"]["session"], session)
                host.stop()


if __name__ == "__main__":
    unittest.main()
