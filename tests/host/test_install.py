"""game_remote and game_install through qv-host against the stand-in, with
real installers signed by the minisign command."""

import base64
import json
import os
import pathlib
import shutil
import stat
import tempfile
import unittest

import sys

from harness import (PLATFORM_NAME, ROOT, STALL_SETTING, QvHost, Standin, bin_dir, limit_memory, make_platform,
                     settings_for, skip_where_close_notify_is_unseen, small_disk, wait_until)

sys.path.insert(0, str(ROOT / "tests" / "standin"))
from game_releases import SigningKey, publish  # noqa: E402

PRODUCT = "Demo Game"
EXE = "demo.exe"

MSG_BUSY = "กำลังติดตั้งเกมนี้อยู่แล้ว"
MSG_RUNNING = "ปิดเกมก่อนแล้วค่อยอัปเดต"
MSG_BAD_KEY = "public key ของเกมไม่ถูกต้อง (qv-games.json)"
MSG_BAD_SIG = "ลายเซ็นของไฟล์ติดตั้งไม่ถูกต้อง"
MSG_NOT_GENUINE = "ไฟล์ติดตั้งไม่ผ่านการตรวจลายเซ็น — ไฟล์เสียหายหรือไม่ใช่ของแท้ ยกเลิกการติดตั้ง"
MSG_NOT_FOUND = "ติดตั้งเสร็จแต่หาเกมในเครื่องไม่เจอ — ตรวจ productName ใน qv-games.json"
MSG_BROKE_OFF = "การดาวน์โหลดขาดหาย — ลองใหม่อีกครั้ง"
MSG_NO_ANSWER = "ดาวน์โหลดไม่สำเร็จ — ตรวจสอบอินเทอร์เน็ต"


class InstallTestCase(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-install-test-"))
        self.files = self.folder / "files"
        self.files.mkdir()
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.platform = make_platform(self.folder)
        self.addCleanup(self.platform.stop)
        self.standin = Standin(self.folder, files=[self.files], name=self.platform.server_name)
        self.key = SigningKey.make(self.folder / "keys")
        self.tmp = self.platform.folder("temp")
        self.desktop = self.platform.folder("desktop")
        self.start_menu = self.platform.folder("start_menu")
        self._hosts = []
        self._games = []
        self.addCleanup(self._clean)

    def _clean(self):
        for game in self._games:
            if game.poll() is None:
                game.kill()
                game.wait()
        for host in self._hosts:
            host.stop()
        self.standin.stop()

    def start_host(self, extra=()):
        host = QvHost(self.folder, [*settings_for(self.standin, self.platform), *extra], self.platform)
        self._hosts.append(host)
        return host

    def install_dir(self, game="demo"):
        return self.platform.games_folder() / game

    def publish(self, version="1.0.0", game="demo", product=PRODUCT, hive="HKCU", **kw):
        kw.setdefault("key", self.key)
        kw.setdefault("build", self.platform.installer_maker(hive))
        return publish(self.files, f"games/{game}", kw.pop("key"), base=self.standin.base, product=product,
                       version=version, exe=EXE, install_dir=self.install_dir(game), **kw)

    def shortcuts(self, product):
        """Which of the desktop and Start Menu hold "<product>.lnk"."""
        return [f.name for f in (self.desktop, self.start_menu) if (f / f"{product}.lnk").exists()]

    def manifest_url(self, release):
        return f"{self.standin.base}/files/{release.manifest_path}"

    def install_args(self, release, game="demo", product=PRODUCT, pubkey=None):
        return {"gameId": game, "productName": product, "exe": EXE, "updater": self.manifest_url(release),
                "pubkey": self.key.pubkey if pubkey is None else pubkey}

    def progress(self, host, game="demo"):
        return [(e["payload"]["phase"], e["payload"]["received"], e["payload"]["total"])
                for e in host.events if e["event"] == "qv://progress" and e["payload"]["game"] == game]

    def installer_folder(self):
        return self.tmp / "QV-GAME"

    def left_installers(self):
        folder = self.installer_folder()
        return sorted(p.name for p in folder.iterdir()) if folder.exists() else []


class InstallTest(InstallTestCase):
    def test_install_then_update_with_events_in_order(self):
        host = self.start_host()
        release = self.publish("1.0.0")
        self.assertLess(len(release.installer), 512 * 1024)  # too small for an event on the way
        local = host.ok("game_install", self.install_args(release))
        exe = self.install_dir() / EXE
        host_path = self.platform.host_path
        self.assertEqual(list(local), ["installed", "version", "dir", "exe", "uninstaller", "running"])
        self.assertEqual(local, {"installed": True, "version": "1.0.0", "dir": host_path(self.install_dir()),
                                 "exe": host_path(exe),
                                 "uninstaller": host_path(self.install_dir() / self.platform.uninstaller_name),
                                 "running": False})
        size = len(release.installer)
        self.assertEqual(self.progress(host), [("download", 0, 0), ("download", size, size), ("verify", 0, 0),
                                               ("install", 0, 0), ("done", 0, 0)])
        self.assertEqual(exe.read_bytes(), self.platform.game_program().read_bytes())
        # The installer ran from the user's private folder and is gone; its
        # shortcuts went with it.
        if self.platform.shows_modes:
            self.assertEqual(stat.S_IMODE(os.stat(self.installer_folder()).st_mode), 0o700)
        self.assertEqual(self.left_installers(), [])
        self.assertEqual(self.shortcuts(PRODUCT), [])

        # The update: a legacy signature, a body that arrives in paced pieces.
        host.events.clear()
        update = self.publish("1.1.0", legacy=True, padding=3 * 1024 * 1024)
        self.standin.fault(f"/files/{update.installer_path}", piece_size=640 * 1024, piece_pause=0.2)
        local = host.ok("game_install", self.install_args(update))
        self.assertEqual(local["version"], "1.1.0")
        events = self.progress(host)
        size = len(update.installer)
        self.assertEqual(events[0], ("download", 0, 0))
        self.assertEqual(events[-4:], [("download", size, size), ("verify", 0, 0), ("install", 0, 0), ("done", 0, 0)])
        middle = events[1:-4]
        self.assertGreaterEqual(len(middle), 1)
        received = [r for _, r, _ in middle]
        self.assertEqual(received, sorted(set(received)))
        self.assertTrue(all(p == "download" and t == size and 512 * 1024 < r < size for p, r, t in middle))
        gaps = [b - a for a, b in zip([0] + received, received)]
        self.assertTrue(all(g > 512 * 1024 for g in gaps))

        # The manifest was read afresh each time, with the cache breaker.
        seen = self.standin.requests(f"/files/games/demo/latest.json")
        self.assertEqual(len(seen), 2)
        self.assertTrue(all(r["query"].startswith("t=") and r["query"][2:].isdigit() for r in seen))

        # What the installer left behind takes the game away again.
        gone = host.ok("game_uninstall", {"productName": PRODUCT, "exe": EXE})
        self.assertEqual(gone["installed"], False)
        self.assertFalse(self.install_dir().exists())
        if self.platform.name == "wine":
            # The installer reads its raw line: "/S" and "/NS" count only
            # bare (the test installer "shows its wizard" otherwise).
            starts = self.platform.recorded_starts("qv-test-installer.cmdline")
            self.assertEqual([(self.platform.local_path(p), rest) for p, rest in starts],
                             [(self.installer_folder() / f"demo-{v}-setup.exe", "/S /NS") for v in ("1.0.0", "1.1.0")])

    @skip_where_close_notify_is_unseen
    def test_download_without_length_reports_total_zero(self):
        host = self.start_host()
        release = self.publish()
        self.standin.fault(f"/files/{release.installer_path}", no_length=True)
        host.ok("game_install", self.install_args(release))
        events = self.progress(host)
        self.assertEqual(events[:2], [("download", 0, 0), ("download", len(release.installer), 0)])
        self.assertTrue(all(t == 0 for _, _, t in events))

    def test_thai_names_and_a_version_in_thai_digits(self):
        # The installer is saved as "<id>-๑.๒-setup.exe", then started from
        # there; the game goes into a Thai folder under a Thai name.
        if self.platform.name == "wine":
            self.tmp = self.platform.move_folder("temp", self.platform.drive_c / "users" / "สมชาย ใจดี" / "Temp")
        product, exe, folder = "เกมทดสอบ ไทย", "เกม ไทย.exe", self.platform.games_folder() / "เกม ไทย"
        gate = self.folder / "let-installer-finish"
        release = publish(self.files, "games/thai", self.key, base=self.standin.base, product=product,
                          version="๑.๒", exe=exe, install_dir=folder, build=self.platform.installer_maker(),
                          wait_for=gate)
        host = self.start_host()
        call = host.send("game_install", {"gameId": "thai", "productName": product, "exe": exe,
                                          "updater": self.manifest_url(release), "pubkey": self.key.pubkey})
        wait_until("the installer to start", lambda: ("install", 0, 0) in self.progress(host, "thai"))
        self.assertEqual(self.left_installers(), ["thai-๑.๒-setup.exe"])
        gate.touch()
        local = host.wait(call)
        self.assertEqual(local.get("ok"), {
            "installed": True, "version": "๑.๒", "dir": self.platform.host_path(folder),
            "exe": self.platform.host_path(folder / exe),
            "uninstaller": self.platform.host_path(folder / self.platform.uninstaller_name), "running": False}, local)
        self.assertEqual((folder / exe).read_bytes(), self.platform.game_program().read_bytes())
        self.assertEqual(self.left_installers(), [])
        self.assertEqual(self.shortcuts(product), [])
        # Seen running by its Thai path, and no longer once it ended.
        game = self.platform.start_game(folder / exe)
        self._games.append(game)
        wait_until("the game to show as running",
                   lambda: host.ok("game_local", {"productName": product, "exe": exe})["running"])
        game.kill()
        game.wait()
        wait_until("the game to show as ended",
                   lambda: not host.ok("game_local", {"productName": product, "exe": exe})["running"])

    def test_installs_of_one_game_are_one_at_a_time(self):
        host = self.start_host()
        gate = self.folder / "let-installer-finish"
        release = self.publish(wait_for=gate)
        first = host.send("game_install", self.install_args(release))
        # Another game installs side by side meanwhile.
        other = self.publish(game="other", product="Other Game")
        wait_until("the installer to start", lambda: ("install", 0, 0) in self.progress(host))
        self.assertEqual(host.error("game_install", self.install_args(release)), MSG_BUSY)
        self.assertTrue(host.ok("game_install", self.install_args(other, game="other", product="Other Game"))["installed"])
        gate.touch()
        self.assertTrue(host.wait(first)["ok"]["installed"])
        # The refused call sent no event of its own.
        self.assertEqual([p for p, _, _ in self.progress(host)], ["download", "download", "verify", "install", "done"])
        # Once answered, the game may be installed again.
        self.assertTrue(host.ok("game_install", self.install_args(release))["installed"])

    def test_running_game_is_not_updated(self):
        host = self.start_host()
        release = self.publish()
        host.ok("game_install", self.install_args(release))
        game = self.platform.start_game(self.install_dir() / EXE)
        self._games.append(game)
        wait_until("the game to show as running",
                   lambda: host.ok("game_local", {"productName": PRODUCT, "exe": EXE})["running"])
        host.events.clear()
        self.assertEqual(host.error("game_install", self.install_args(release)), MSG_RUNNING)
        self.assertEqual(self.progress(host), [])
        game.kill()
        game.wait()
        wait_until("the game to show as ended",
                   lambda: not host.ok("game_local", {"productName": PRODUCT, "exe": EXE})["running"])
        self.assertTrue(host.ok("game_install", self.install_args(release))["installed"])

    def test_installer_outcomes(self):
        host = self.start_host()
        cases = [  # each its own game, so no case sees another's leftovers
            ("exit code 1", "one", dict(exit_code=1), "ติดตั้งไม่สำเร็จ (รหัส 1)", True),
            ("exit code 200", "two", dict(exit_code=200), "ติดตั้งไม่สำเร็จ (รหัส 200)", True),
            ("no game left behind", "ghost", dict(installs_game=False), MSG_NOT_FOUND, False),
        ]
        for name, game, kw, message, shortcut_stays in cases:
            with self.subTest(name):
                product = f"{game} product"
                release = self.publish(game=game, product=product, **kw)
                self.assertEqual(host.error("game_install", self.install_args(release, game=game, product=product)),
                                 message)
                self.assertEqual([p for p, _, _ in self.progress(host, game)][-2:], ["verify", "install"])
                self.assertEqual(self.left_installers(), [])  # deleted whatever the exit code
                # Shortcuts are removed only after a run that exited with 0.
                self.assertEqual(self.shortcuts(product), self.platform.shortcut_folders if shortcut_stays else [])


class StalledAndEndlessDownloadTest(InstallTestCase):
    """Downloads that go quiet or never end, with the host's stall limit lowered."""

    def test_a_stalled_download_fails_and_a_retry_is_admitted(self):
        host = self.start_host([STALL_SETTING])
        release = self.publish()
        installer = f"/files/{release.installer_path}"
        cases = [
            ("quiet after the head and 1000 bytes", dict(stall_after=1000), MSG_BROKE_OFF),
            ("the same without a length", dict(stall_after=1000, no_length=True), MSG_BROKE_OFF),
            ("silent before the head", dict(stall_before_head=600), MSG_NO_ANSWER),
        ]
        for name, fault, message in cases:
            with self.subTest(name):
                self.standin.reset()
                self.standin.fault(installer, **{"times": 1, **fault})
                host.events.clear()
                self.assertEqual(host.error("game_install", self.install_args(release)), message)
                self.assertEqual(self.progress(host), [("download", 0, 0)])
                self.assertEqual(self.left_installers(), [])
                # The game is no longer held as installing: the retry runs.
                self.assertTrue(host.ok("game_install", self.install_args(release))["installed"])

    def test_a_slow_download_that_still_moves_outlasts_the_stall_limit(self):
        host = self.start_host([STALL_SETTING])
        release = self.publish(padding=4 * 1024 * 1024)
        size = len(release.installer)
        # Eight pieces, 0.7 s apart: about 5 s in all, well past the 2 s limit.
        self.standin.fault(f"/files/{release.installer_path}", times=1, piece_size=-(-size // 8), piece_pause=0.7)
        self.assertTrue(host.ok("game_install", self.install_args(release))["installed"])
        self.assertEqual(self.progress(host)[-4], ("download", size, size))

    def test_an_endless_body_fails_the_install_alone(self):
        host = self.start_host()
        release = self.publish()
        host.ok("app_version")
        limit_memory(self, host, 256)
        self.standin.fault(f"/files/{release.installer_path}", times=1, endless=True)
        self.assertEqual(host.error("game_install", self.install_args(release)), MSG_BROKE_OFF)
        self.assertEqual(self.left_installers(), [])
        # The host lives on, and the next install goes through.
        self.assertTrue(host.ok("game_install", self.install_args(release))["installed"])


class FullDiskTest(InstallTestCase):
    def test_an_installer_that_cannot_be_written_leaves_nothing(self):
        small_disk(self, self.tmp, 8)
        host = self.start_host()
        release = self.publish(padding=32 * 1024 * 1024)
        error = host.error("game_install", self.install_args(release))
        self.assertTrue(error.startswith("บันทึกไฟล์ติดตั้งไม่ได้: ") and len(error) > len("บันทึกไฟล์ติดตั้งไม่ได้: "), error)
        self.assertEqual(self.left_installers(), [])
        # The disk is free again: a small install fits.
        self.assertTrue(host.ok("game_install", self.install_args(self.publish("1.0.1")))["installed"])
        self.assertEqual(self.left_installers(), [])

    def test_an_installer_that_cannot_start_is_deleted(self):
        host = self.start_host()
        release = self.publish(build=lambda **_: b"\0 not a program of any kind \0" * 64)
        error = host.error("game_install", self.install_args(release))
        self.assertTrue(error.startswith("เปิดตัวติดตั้งไม่ได้: ") and len(error) > len("เปิดตัวติดตั้งไม่ได้: "), error)
        self.assertEqual([p for p, _, _ in self.progress(host)][-1], "install")
        self.assertEqual(self.left_installers(), [])


class NoTemporaryFolderTest(InstallTestCase):
    @unittest.skipUnless(PLATFORM_NAME == "wine", "Linux always has a temporary folder (/tmp without TMPDIR)")
    def test_an_install_without_a_temporary_folder_fails_at_once_and_writes_nothing(self):
        # TEMP and TMP naming a folder of 306 characters: Windows cannot name
        # a temporary folder then (GetTempPathW answers 0).
        long = self.platform.drive_c / ("t" * 50) / ("e" * 50) / ("m" * 50) / ("p" * 50) / ("o" * 50) / ("r" * 48)
        self.platform.move_folder("temp", long)
        self.assertEqual(len(self.platform.host_path(long)), 306)
        release = self.publish()
        work = self.platform.drive_c / "work"
        work.mkdir()
        host = QvHost(self.folder, settings_for(self.standin, self.platform), self.platform, cwd=work)
        self._hosts.append(host)
        self.assertEqual(host.error("game_install", self.install_args(release)), "หาโฟลเดอร์ชั่วคราว (TEMP) ไม่เจอ")
        self.assertEqual(self.standin.requests(f"/files/{release.manifest_path}"), [], "failed before any request")
        self.assertEqual(self.progress(host), [])
        # Nowhere else either: not on the working folder's drive, not in the long folder.
        self.assertFalse((self.platform.drive_c / "tmp").exists())
        self.assertEqual(list(work.iterdir()), [])
        self.assertEqual(list(long.iterdir()), [])


class SignatureTest(InstallTestCase):
    def test_nothing_unverified_is_written(self):
        host = self.start_host()
        other = SigningKey.make(self.folder / "keys", "other")
        good = self.publish("1.0.0")
        # A key file whose base64 ends in padding to leave off: minisign
        # writes the key id without its leading zeros, so the length varies.
        padded = other
        while len(padded.public_file.read_bytes()) % 3 == 0:
            padded = SigningKey.make(self.folder / "keys", "padded")
        b64 = lambda text: base64.b64encode(text.encode()).decode()

        def with_signature(text, encode=True):
            release = self.publish("1.0.0")
            manifest = json.loads((self.files / release.manifest_path).read_text())
            manifest["platforms"]["windows-x86_64"]["signature"] = b64(text) if encode else text
            (self.files / release.manifest_path).write_text(json.dumps(manifest))
            return release

        def tampered():
            release = self.publish("1.0.0")
            path = self.files / release.installer_path
            data = bytearray(path.read_bytes())
            data[-10] ^= 1
            path.write_bytes(bytes(data))
            return release

        sig_lines = good.signature.splitlines()
        cases = [
            ("signed by another key", lambda: self.publish(key=other), None, MSG_NOT_GENUINE),
            ("installer changed after signing", tampered, None, MSG_NOT_GENUINE),
            ("trusted comment edited",
             lambda: with_signature("\n".join(sig_lines[:2] + ["trusted comment: timestamp:0"] + sig_lines[3:]) + "\n"),
             None, MSG_NOT_GENUINE),
            ("signature line missing", lambda: with_signature("\n".join(sig_lines[:1] + sig_lines[2:]) + "\n"),
             None, MSG_BAD_SIG),
            ("signature not strict base64", lambda: with_signature(b64(good.signature)[:40] + "\n" + b64(good.signature)[40:], encode=False),
             None, MSG_BAD_SIG),
            ("key without its padding", lambda: self.publish(), b64(padded.public_file.read_text()).rstrip("="), MSG_BAD_KEY),
            ("key of another format", lambda: self.publish(), b64("untrusted comment: k\nnot a key\n"), MSG_BAD_KEY),
        ]
        for name, make, pubkey, message in cases:
            with self.subTest(name):
                host.events.clear()
                release = make()
                self.assertEqual(host.error("game_install", self.install_args(release, pubkey=pubkey)), message)
                self.assertEqual([p for p, _, _ in self.progress(host)][-1], "verify")
                self.assertEqual(self.left_installers(), [])
                self.assertFalse((self.install_dir() / EXE).exists())
        # The key may come with white space around it.
        padded = " \n" + self.key.pubkey + "\r\n "
        self.assertTrue(host.ok("game_install", self.install_args(self.publish(), pubkey=padded))["installed"])


class ManifestAndDownloadTest(InstallTestCase):
    def test_game_remote_answers_the_release(self):
        host = self.start_host()
        release = self.publish("2.0.1")
        answer = host.ok("game_remote", {"updater": self.manifest_url(release)})
        self.assertEqual(list(answer), ["version", "notes", "pub_date", "url", "signature"])
        self.assertEqual(answer["version"], "2.0.1")
        self.assertEqual(answer["notes"], "Release 2.0.1")
        self.assertEqual(answer["url"], f"{self.standin.base}/files/{release.installer_path}")
        self.assertEqual(base64.b64decode(answer["signature"]).decode(), release.signature)
        # A query of its own keeps it; the cache breaker follows an "&".
        host.ok("game_remote", {"updater": self.manifest_url(release) + "?channel=beta"})
        queries = [r["query"] for r in self.standin.requests(f"/files/{release.manifest_path}")]
        self.assertRegex(queries[0], r"^t=\d+$")
        self.assertRegex(queries[1], r"^channel=beta&t=\d+$")
        # A 404 that still carries a manifest is read.
        self.standin.fault(f"/files/{release.manifest_path}", status=404, times=1)
        self.assertEqual(host.ok("game_remote", {"updater": self.manifest_url(release)})["version"], "2.0.1")

    def test_manifest_failures(self):
        host = self.start_host()
        release = self.publish()
        url = self.manifest_url(release)
        closed = f"https://127.0.0.1:{free_port()}/files/{release.manifest_path}"
        manifest_path = f"/files/{release.manifest_path}"
        cases = [
            ("plain http", url.replace("https://", "http://"), None, "updater URL ต้องเป็น https"),
            ("capital scheme", url.replace("https://", "HTTPS://"), None, "updater URL ต้องเป็น https"),
            ("no server", closed, None, "เชื่อมต่อ server ไม่ได้"),
            ("html 404", url, dict(status=404, body="<html>not here</html>"), "ข้อมูลอัปเดตของเกมไม่ถูกต้อง"),
            ("body cut short", url, dict(cut_after=10), "ข้อมูลอัปเดตของเกมไม่ถูกต้อง"),
            ("nested too deep", url, dict(body="[" * 60000 + "]" * 60000), "ข้อมูลอัปเดตของเกมไม่ถูกต้อง"),
            ("no signature", url, dict(json={"platforms": {"windows-x86_64": {"url": "https://x/s.exe"}}}),
             "ไม่พบลายเซ็นของไฟล์ติดตั้ง"),
            ("numeric url", url, dict(json={"platforms": {"windows-x86_64": {"url": 1, "signature": "s"}}}),
             "ไม่พบไฟล์ติดตั้งสำหรับ Windows"),
        ]
        for name, target, fault, message in cases:
            with self.subTest(name):
                self.standin.reset()
                if fault:
                    self.standin.fault(manifest_path, times=2, **fault)
                host.events.clear()
                self.assertEqual(host.error("game_remote", {"updater": target}), message)
                args = self.install_args(release)
                args["updater"] = target
                self.assertEqual(host.error("game_install", args), message)
                self.assertEqual(self.progress(host), [])
                if name.endswith("http") or name.endswith("scheme"):
                    self.assertEqual(self.standin.requests(), [])

    def test_download_failures(self):
        host = self.start_host()
        release = self.publish()
        installer = f"/files/{release.installer_path}"
        cases = [
            ("404", dict(status=404), "ดาวน์โหลดไม่สำเร็จ (HTTP 404)", False),
            ("500", dict(status=500), "ดาวน์โหลดไม่สำเร็จ (HTTP 500)", False),
            # Twice: the installer goes out on the manifest's kept connection,
            # and a kept connection closed before the head is tried once more
            # on a new one.
            ("closed before the head", dict(close_before_head=True, times=2), "ดาวน์โหลดไม่สำเร็จ — ตรวจสอบอินเทอร์เน็ต",
             False),
            ("cut short", dict(cut_after=1000), "การดาวน์โหลดขาดหาย — ลองใหม่อีกครั้ง", True),
            # Told by the missing close_notify, not left to the signature.
            ("cut short without a length", dict(cut_after=1000, no_length=True), MSG_BROKE_OFF, True),
        ]
        for name, fault, message, folder_made in cases:
            with self.subTest(name):
                shutil.rmtree(self.installer_folder(), ignore_errors=True)
                self.standin.reset()
                self.standin.fault(installer, **{"times": 1, **fault})
                host.events.clear()
                self.assertEqual(host.error("game_install", self.install_args(release)), message)
                self.assertEqual(self.progress(host), [("download", 0, 0)])
                self.assertEqual(self.installer_folder().exists(), folder_made)
                self.assertEqual(self.left_installers(), [])


    def test_installer_address_must_be_https(self):
        host = self.start_host()
        release = self.publish()
        manifest = json.loads((self.files / release.manifest_path).read_text())
        https = manifest["platforms"]["windows-x86_64"]["url"]
        installer = f"/files/{release.installer_path}"
        for name, url in [("plain http", https.replace("https://", "http://")),
                          ("a file", "file:///etc/passwd"), ("no scheme", "//" + https.split("//", 1)[1])]:
            with self.subTest(name):
                self.standin.reset()
                manifest["platforms"]["windows-x86_64"]["url"] = url
                self.standin.fault(f"/files/{release.manifest_path}", times=1, json=manifest)
                host.events.clear()
                self.assertEqual(host.error("game_install", self.install_args(release)),
                                 "URL ไฟล์ติดตั้งต้องเป็น https")
                self.assertEqual(self.progress(host), [])
                self.assertEqual(self.standin.requests(installer), [])
        # The scheme's letter case is the client's business: it fetches this one.
        manifest["platforms"]["windows-x86_64"]["url"] = https.replace("https://", "HTTPS://")
        self.standin.fault(f"/files/{release.manifest_path}", times=1, json=manifest)
        self.assertTrue(host.ok("game_install", self.install_args(release))["installed"])


class SampleReleasesTest(unittest.TestCase):
    """The stand-in's own sample games, as `make run` serves them."""

    def test_install_play_update_uninstall(self):
        if PLATFORM_NAME != "linux":
            self.skipTest("the stand-in's sample games carry Linux installers")
        game_binary = bin_dir().parent / "tests" / "games" / "qv-test-game"
        if not game_binary.exists():
            self.skipTest(f"{game_binary} is not built")
        folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-sample-test-"))
        self.addCleanup(shutil.rmtree, folder, True)
        saved = dict(os.environ)
        os.environ.update(QV_SAMPLE_GAME=str(game_binary), QV_REG_TOOL=str(bin_dir() / "qv-reg"))
        try:
            standin = Standin(folder)
        finally:
            os.environ.clear()
            os.environ.update(saved)
        self.addCleanup(standin.stop)
        host = QvHost(folder, [f"--api-base={standin.api_base}", f"--ca-file={standin.ca_file}"])
        self.addCleanup(host.stop)

        game = next(g for g in host.ok("qv_get", {"path": "/qv/games"})["games"] if g["id"] == "qv-racer")
        args = {"gameId": game["id"], "productName": game["productName"], "exe": game["exe"],
                "updater": game["updater"], "pubkey": game["pubkey"]}
        which = {"productName": game["productName"], "exe": game["exe"]}
        self.assertEqual(host.ok("game_remote", {"updater": game["updater"]})["version"], "1.0.0")
        self.assertEqual(host.ok("game_install", args)["version"], "1.0.0")
        host.ok("game_launch", which)
        wait_until("the game to show as running", lambda: host.ok("game_local", which)["running"])
        host.ok("game_close", which)
        wait_until("the game to show as ended", lambda: not host.ok("game_local", which)["running"])
        standin.post("/__control/release", {"game": "qv-racer", "version": "1.1.0"})
        self.assertEqual(host.ok("game_remote", {"updater": game["updater"]})["version"], "1.1.0")
        self.assertEqual(host.ok("game_install", args)["version"], "1.1.0")
        self.assertFalse(host.ok("game_uninstall", which)["installed"])


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


if __name__ == "__main__":
    unittest.main()
