"""What a length that a server announces costs qv-host: every body held in
memory (a game's installer, the launcher's update package, a picture, an API
answer) may hold at most the bytes received and 64 MiB, however large the
announced length. Each reply here announces 3 GiB, then trickles its few
KiB and closes; the host's peak resident memory (VmHWM) is read from /proc.

Linux only: the Windows build readies no memory ahead of the bytes (its
writes fault the pages in as they come), and a process under Wine has
Wine's own memory besides."""

import base64
import pathlib
import shutil
import sys
import tempfile
import unittest

from harness import PLATFORM_NAME, ROOT, STALL_SETTING, HostTestCase, bin_dir, sanitized_host, status_kib

sys.path.insert(0, str(ROOT / "tests" / "standin"))
from game_releases import SigningKey, publish  # noqa: E402
from signing import sign  # noqa: E402

ANNOUNCED = 3 * 1024 ** 3
BOUND = 64 * 1024 * 1024
PIECE = 1024
PIECES = 16  # 0.15 s apart: the body takes about 2.3 s to trickle in


@unittest.skipIf(PLATFORM_NAME == "wine", "the resident memory of a process under Wine is Wine's as well")
class AnnouncedLength(HostTestCase):
    def setUp(self):
        if sanitized_host():
            self.skipTest("AddressSanitizer's shadow memory for the announced length is held too: "
                          "the memory measured is not the host's own")
        self.served = self.folder_for_files()
        self.standin_files = (str(self.served),)
        super().setUp()

    def folder_for_files(self):
        # The stand-in serves it under /files/: it must exist before the stand-in starts.
        folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-announced-"))
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def trickle(self, path, size, **body):
        """The reply to `path` (its own, or `body`) of `size` bytes announces
        ANNOUNCED bytes, comes in PIECES pieces, then the connection closes."""
        self.standin.fault(path, times=1, headers={"Content-Length": str(ANNOUNCED)}, no_length=True,
                           piece_size=-(-size // PIECES), piece_pause=0.15, **body)
        return size

    def game_install(self):
        key = SigningKey.make(self.folder / "keys")
        release = publish(self.served, "games/demo", key, base=self.standin.base, product="Demo Game",
                          version="1.0.0", exe="demo.exe", install_dir=self.folder / "games" / "demo",
                          reg_tool=bin_dir() / "qv-reg", padding=16 * PIECE)
        sent = self.trickle("/files/" + release.installer_path, len(release.installer))
        return [], "game_install", {"gameId": "demo", "productName": "Demo Game", "exe": "demo.exe",
                                    "updater": f"{self.standin.base}/files/{release.manifest_path}",
                                    "pubkey": key.pubkey}, sent

    def launcher_update(self):
        package = b"#!/bin/sh\n#" + b"x" * (16 * PIECE) + b"\n"
        name = "QV-GAME_1.0.17_x64-setup"
        self.standin.post("/__control/launcher-update", {
            "manifest": {"version": "1.0.17", "platforms": {"windows-x86_64": {
                "url": "{base}/files/QV-GAME/packages/" + name,
                "signature": sign(package, "timestamp:1\tversion:1.0.17")}}},
            "packages": {name: base64.b64encode(package).decode()}})
        sent = self.trickle("/files/QV-GAME/packages/" + name, len(package))
        endpoint = f"--updater-endpoint={self.standin.base}/files/QV-GAME/updater.json"
        return [endpoint], "launcher_update_install", {}, sent

    def picture(self):
        data = b"\x89PNG" + b"p" * (16 * PIECE)
        (self.served / "pictures").mkdir()
        (self.served / "pictures" / "big.png").write_bytes(data)
        sent = self.trickle("/files/pictures/big.png", len(data))
        return [], "download_files", {"game": "Demo", "items": [
            {"url": f"{self.standin.base}/files/pictures/big.png", "name": "big.png"}]}, sent

    def api_answer(self):
        body = b'{"success":true,"games":[]}' + b" " * (16 * PIECE)
        sent = self.trickle("/api/qv/library", len(body), body_base64=base64.b64encode(body).decode())
        return [], "qv_api", {"path": "/qv/library", "body": {}}, sent

    def test_a_length_announced_and_never_sent_holds_only_what_arrived(self):
        # All at once, each in a host of its own, so each peak is its own
        # body's and the trickles overlap in time.
        running = []
        for case in (self.game_install, self.launcher_update, self.picture, self.api_answer):
            extra, cmd, args, sent = case()
            host = self.start_host([STALL_SETTING, *extra])
            host.ok("app_version")
            before = status_kib(host.proc.pid, "VmRSS")
            running.append((case.__name__, host, host.send(cmd, args), before, sent))
        for name, host, call, before, sent in running:
            with self.subTest(name):
                host.wait(call)  # whatever the answer: the host lived to give it
                grown = (status_kib(host.proc.pid, "VmHWM") - before) * 1024
                self.assertLessEqual(grown, sent + BOUND, f"{grown / 2 ** 20:.0f} MiB held for {sent} bytes")


if __name__ == "__main__":
    unittest.main()
