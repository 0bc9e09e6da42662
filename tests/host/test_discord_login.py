"""Discord sign-in through the headless host: the stand-in's start and
finish calls, a recording stand-in for the default browser, and the test
playing the browser's redirect to the loopback listener."""
import base64
import fcntl
import hashlib
import http.client
import json
import os
import pathlib
import socket
import ssl
import struct
import termios
import unittest
import urllib.parse

from fake_browser import browser_env
from harness import QvHost, HostTestCase, private_env, wait_until

HERE = pathlib.Path(__file__).resolve().parent
START = "/api/qv/discord/login/start"
FINISH = "/api/qv/discord/login/finish"
NOT_FOUND = b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
SUCCESS_TEXT = "กลับไปที่โปรแกรม QV-GAME ได้เลย — ปิดหน้านี้ได้"
GENERIC = "เข้าสู่ระบบด้วย Discord ไม่สำเร็จ — ลองใหม่อีกครั้ง"
WAIT = 30  # seconds; only a broken launcher waits this long


def challenge_of(verifier):
    return base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()


def loopback(port, request=b"", close_send=False):
    """Sends `request` to the listener and reads until it closes."""
    with socket.create_connection(("127.0.0.1", port), timeout=WAIT) as s:
        if request:
            s.sendall(request)
        if close_send:
            s.shutdown(socket.SHUT_WR)
        reply = b""
        while chunk := s.recv(65536):
            reply += chunk
        return reply


LISTEN = "0A"


def tcp_sockets():
    """(local, remote, state, bytes waiting to be read) of every TCP socket
    of this machine, from /proc/net/tcp and tcp6; addresses are (host,
    port), an IPv6 host as "v6:" and its hex."""
    def address(text, width):
        host, port = text.split(":")
        if width == 8:
            return socket.inet_ntop(socket.AF_INET, bytes.fromhex(host)[::-1]), int(port, 16)
        return "v6:" + host, int(port, 16)
    for table, width in (("/proc/net/tcp", 8), ("/proc/net/tcp6", 32)):
        if not os.path.exists(table):
            continue
        for line in open(table).read().splitlines()[1:]:
            fields = line.split()
            yield (address(fields[1], width), address(fields[2], width), fields[3],
                   int(fields[4].split(":")[1], 16))


def wait_until_read(client):
    """Waits until the listener has read all that `client` sent: none of it
    is left unacknowledged in the client's send queue, and the listener's end
    of the connection holds nothing unread. Bytes sent after that cannot
    arrive in the same read."""
    listener_end = (client.getpeername(), client.getsockname())

    def all_read():
        unacknowledged = struct.unpack("i", fcntl.ioctl(client, termios.TIOCOUTQ, b"\0" * 4))[0]
        unread = [q for local, remote, _, q in tcp_sockets() if (local, remote) == listener_end]
        return unacknowledged == 0 and unread == [0]
    wait_until("the listener to read what was sent", all_read, WAIT)


def split_reply(reply):
    head, _, body = reply.partition(b"\r\n\r\n")
    return head.decode().split("\r\n"), body.decode()


class DiscordLogin(HostTestCase):
    def setUp(self):
        super().setUp()
        self.record = self.folder / "browser.jsonl"
        self.page = self.folder / "browser-page.json"
        self.env = browser_env(private_env(self.folder / "host"), self.folder / "desktop")
        self.env.update(QV_BROWSER_RECORD=str(self.record), QV_BROWSER_PAGE=str(self.page),
                        QV_BROWSER_CA=self.standin.ca_file)
        self.prefix = self.standin.base + "/discord/"

    def host(self, follow=False, env=None):
        env = dict(env or self.env, QV_BROWSER_FOLLOW="1" if follow else "0")
        host = QvHost(self.folder / "host", [f"--api-base={self.standin.api_base}",
                                             f"--ca-file={self.standin.ca_file}",
                                             f"--discord-login-prefix={self.prefix}"], env=env)
        self._hosts.append(host)
        return host

    def opened(self, count):
        """The addresses the browser was given, once `count` have come."""
        def recorded():
            lines = self.record.read_text().splitlines() if self.record.exists() else []
            return lines if len(lines) >= count else None
        lines = wait_until(f"the browser to be opened {count} time(s)", recorded, WAIT)
        return [json.loads(line)["argv"][0] for line in lines]

    def port_of(self, nth=0):
        return self.standin.requests(START)[nth]["json"]["port"]

    def approve(self, url, deny=None):
        """Plays Discord: the loopback target the user is sent back to."""
        if deny is not None:
            url += "&" + urllib.parse.urlencode({"deny": deny})
        parts = urllib.parse.urlsplit(url)
        connection = http.client.HTTPSConnection(
            parts.hostname, parts.port, context=ssl.create_default_context(cafile=self.standin.ca_file))
        connection.request("GET", parts.path + "?" + parts.query)
        answer = connection.getresponse()
        self.assertEqual(answer.status, 302)
        location = urllib.parse.urlsplit(answer.getheader("Location"))
        connection.close()
        return location.path + "?" + location.query

    def test_signs_in_through_the_browser(self):
        host = self.host(follow=True)
        answer = host.call("qv_discord_login", timeout=WAIT)
        reply = answer["ok"]
        self.assertTrue(reply["success"], reply)
        self.assertEqual(reply["via"], "discord")
        self.assertEqual(reply["account"]["username"], "qv_discord")
        self.assertNotIn("session", reply)
        self.assertTrue(host.ok("qv_has_session"))
        self.assertEqual(host.events, [{"event": "host://window-forward", "payload": None}])

        start, finish = self.standin.requests(START)[0]["json"], self.standin.requests(FINISH)[0]["json"]
        self.assertEqual(sorted(start), ["challenge", "port"])
        self.assertEqual(len(start["challenge"]), 43)
        self.assertEqual(sorted(finish), ["ticket", "verifier"])
        self.assertEqual(len(finish["verifier"]), 43)
        self.assertEqual(challenge_of(finish["verifier"]), start["challenge"])
        self.assertTrue(finish["ticket"].endswith("+/="), finish["ticket"])  # decoded as it was sent
        opened = self.opened(1)
        self.assertEqual(len(opened), 1)
        self.assertTrue(opened[0].startswith(self.prefix + "oauth2/authorize?state="), opened)

        page = json.loads(self.page.read_text())
        self.assertEqual(page["status"], 200)
        self.assertEqual(page["headers"]["Content-Type"], "text/html; charset=utf-8")
        self.assertEqual(page["headers"]["Cache-Control"], "no-store")
        self.assertEqual(int(page["headers"]["Content-Length"]), len(page["body"].encode()))
        self.assertIn(SUCCESS_TEXT, page["body"])

    def test_other_requests_get_404_and_a_later_callback_completes(self):
        host = self.host()
        call = host.send("qv_discord_login")
        url = self.opened(1)[0]
        port = self.port_of()
        for request in [b"GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n",
                        b"GET /QV-CALLBACK?ticket=t HTTP/1.1\r\n\r\n",
                        b"GET /qv-callback HTTP/1.1\r\n\r\n",
                        b"GET /qv-callback/?ticket=t HTTP/1.1\r\n\r\n"]:
            with self.subTest(request=request):
                self.assertEqual(loopback(port, request), NOT_FOUND)
        self.assertEqual(loopback(port, close_send=True), NOT_FOUND)  # an empty request
        target = self.approve(url)
        head, body = split_reply(loopback(port, f"PUT {target} HTTP/1.0\r\n\r\n".encode()))
        self.assertEqual(head[0], "HTTP/1.1 200 OK")
        self.assertIn(SUCCESS_TEXT, body)
        self.assertTrue(host.wait(call, WAIT)["ok"]["success"])

    def test_callback_outcomes(self):
        cases = [
            ("deny=EXPIRED", {"code": "EXPIRED", "message": "ลิงก์เข้าสู่ระบบหมดอายุ — ลองใหม่อีกครั้ง", "success": False}),
            ("deny=expired", {"code": "expired", "message": GENERIC, "success": False}),
            ("deny=", {"code": "", "message": GENERIC, "success": False}),
            ("/qv-callback?ticket=t&error=BANNED",
             {"code": "BANNED", "message": "บัญชีนี้ถูกระงับการใช้งาน", "success": False}),
            ("/qv-callback?error=CANCELLED&ticket=t",
             {"code": "CANCELLED", "message": "ยกเลิกการเข้าสู่ระบบในหน้า Discord แล้ว", "success": False}),
            ("/qv-callback?tick=t", {"code": "DISCORD_FAILED", "message": GENERIC, "success": False}),
            ("/qv-callback?", {"code": "DISCORD_FAILED", "message": GENERIC, "success": False}),
        ]
        host = self.host()
        for n, (how, want) in enumerate(cases):
            with self.subTest(how=how):
                call = host.send("qv_discord_login")
                url = self.opened(n + 1)[-1]
                target = how if how.startswith("/") else self.approve(url, deny=how.split("=", 1)[1])
                head, body = split_reply(loopback(self.port_of(n), f"GET {target} HTTP/1.1\r\n\r\n".encode()))
                self.assertEqual(head[0], "HTTP/1.1 200 OK")
                self.assertIn("<h1>เข้าสู่ระบบไม่สำเร็จ</h1><p>" + want["message"] + "</p>", body)
                self.assertEqual(host.wait(call, WAIT), {"id": call, "ok": want})
        self.assertEqual(self.standin.requests(FINISH), [])
        self.assertFalse(host.ok("qv_has_session"))

    def test_an_empty_ticket_still_finishes(self):
        host = self.host()
        call = host.send("qv_discord_login")
        self.opened(1)
        head, body = split_reply(loopback(self.port_of(), b"GET /qv-callback?ticket HTTP/1.1\r\n\r\n"))
        self.assertIn(SUCCESS_TEXT, body)
        self.assertEqual(host.wait(call, WAIT)["ok"]["code"], "EXPIRED")  # the stand-in knows no such ticket
        self.assertEqual(self.standin.requests(FINISH)[0]["json"]["ticket"], "")

    def test_bad_start_replies_open_no_browser(self):
        bad = {"code": "BAD_RESPONSE", "message": "server ตอบกลับไม่ถูกต้อง", "success": False}
        cases = [
            ({"success": True, "url": "https://discord.evil.example/x"}, bad),
            ({"success": True, "url": self.prefix[:-1]}, bad),
            ({"success": True, "url": None}, bad),
            ({"success": True}, bad),
            ({"success": False, "code": "BUSY", "message": "ลองใหม่"}, {"code": "BUSY", "message": "ลองใหม่",
                                                                       "success": False}),
            ({"success": 1, "url": self.prefix}, {"success": 1, "url": self.prefix}),
            ({"success": "true", "url": self.prefix}, {"success": "true", "url": self.prefix}),
        ]
        host = self.host()
        for reply, want in cases:
            with self.subTest(reply=reply):
                self.standin.fault(START, times=1, json=reply)
                self.assertEqual(host.call("qv_discord_login", timeout=WAIT)["ok"], want)
        # Twice: a kept connection closed before the head is tried once more.
        self.standin.fault(START, times=2, close_before_head=True)
        self.assertEqual(host.call("qv_discord_login", timeout=WAIT)["ok"]["code"], "OFFLINE")
        self.assertFalse(self.record.exists())

    def test_a_browser_that_cannot_be_opened_fails_at_once_and_closes_the_listener(self):
        no_browser = dict(self.env, XDG_DATA_HOME=str(self.folder / "empty"), XDG_CONFIG_HOME=str(self.folder / "empty"))
        host = self.host(env=no_browser)
        failure = host.error("qv_discord_login", timeout=WAIT)
        prefix = "เปิดเบราว์เซอร์ไม่ได้: "
        self.assertTrue(failure.startswith(prefix) and len(failure) > len(prefix), failure)
        with self.assertRaises(ConnectionRefusedError):
            loopback(self.port_of(), b"GET /qv-callback?ticket=t HTTP/1.1\r\n\r\n")
        self.assertFalse(self.record.exists())
        self.assertIsNone(host.ok("qv_discord_cancel"))
        self.assertEqual(host.events, [])

    def test_cancel_while_waiting_and_the_port_then_refuses(self):
        host = self.host()
        self.assertIsNone(host.ok("qv_discord_cancel"))  # nothing running: nothing changes
        call = host.send("qv_discord_login")
        self.opened(1)
        port = self.port_of()
        self.assertEqual(self.listening_addresses(port), ["127.0.0.1"])
        self.assertIsNone(host.ok("qv_discord_cancel"))
        self.assertEqual(host.wait(call, WAIT)["ok"],
                         {"code": "CANCELLED", "message": "ยกเลิกการเข้าสู่ระบบด้วย Discord", "success": False})
        with self.assertRaises(ConnectionRefusedError):
            loopback(port, b"GET /qv-callback?ticket=t HTTP/1.1\r\n\r\n")
        self.assertEqual(host.events, [])

    def test_a_second_sign_in_cancels_the_first(self):
        host = self.host()
        first = host.send("qv_discord_login")
        self.opened(1)
        second = host.send("qv_discord_login")
        urls = self.opened(2)
        self.assertEqual(host.wait(first, WAIT)["ok"]["code"], "CANCELLED")
        starts = [r["json"] for r in self.standin.requests(START)]
        self.assertNotEqual(starts[0]["port"], starts[1]["port"])
        self.assertNotEqual(starts[0]["challenge"], starts[1]["challenge"])
        target = self.approve(urls[1])
        self.assertIn(SUCCESS_TEXT, split_reply(loopback(starts[1]["port"], f"GET {target} HTTP/1.1\r\n\r\n".encode()))[1])
        self.assertTrue(host.wait(second, WAIT)["ok"]["success"])
        finish = self.standin.requests(FINISH)[0]["json"]
        self.assertEqual(challenge_of(finish["verifier"]), starts[1]["challenge"])

    def test_a_silent_client_is_dropped_and_the_sign_in_still_completes(self):
        host = self.host()
        call = host.send("qv_discord_login")
        url = self.opened(1)[0]
        port = self.port_of()
        self.assertEqual(loopback(port), b"")  # closed unanswered after the read limit
        target = self.approve(url)
        self.assertIn(SUCCESS_TEXT, split_reply(loopback(port, f"GET {target} HTTP/1.1\r\n\r\n".encode()))[1])
        self.assertTrue(host.wait(call, WAIT)["ok"]["success"])

    def test_a_request_line_in_pieces_keeps_its_ticket(self):
        host = self.host()
        call = host.send("qv_discord_login")
        url = self.opened(1)[0]
        target = self.approve(url).encode()
        with socket.create_connection(("127.0.0.1", self.port_of()), timeout=WAIT) as s:
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            s.sendall(b"GET " + target[:20])
            wait_until_read(s)  # so the rest is a read of its own
            s.sendall(target[20:] + b" HTTP/1.1\r\n\r\n")
            reply = b""
            while chunk := s.recv(65536):
                reply += chunk
        self.assertIn(SUCCESS_TEXT, split_reply(reply)[1])
        self.assertTrue(host.wait(call, WAIT)["ok"]["success"])

    @staticmethod
    def listening_addresses(port):
        """The local addresses listening on `port` (IPv4 and IPv6)."""
        return [local[0] for local, _, state, _ in tcp_sockets() if local[1] == port and state == LISTEN]

if __name__ == "__main__":
    unittest.main()
