"""download_files through the headless host against the stand-in's file
server: names, bytes, events, and the first failure ending the call."""
import os
import pathlib
import re
import shutil
import tempfile
import unittest
import urllib.parse

from harness import PLATFORM_NAME, HostTestCase, limit_memory, small_disk

BAD_ADDRESS = "ลิงก์รูปไม่ถูกต้อง"
BROKE_OFF = "การดาวน์โหลดขาดหาย — ลองใหม่อีกครั้ง"
NOT_SAVED = "บันทึกไฟล์ไม่ได้: "


class DownloadFiles(HostTestCase):
    def setUp(self):
        # The stand-in serves this folder under /files/; it must exist before
        # the stand-in starts.
        self.served = self.make_folder()
        self.standin_files = (str(self.served),)
        super().setUp()
        self.host = self.start_host()
        self.downloads = self.host.folder_of("downloads")
        self.root = self.downloads / "QV-GAME"

    def make_folder(self):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-dl-"))
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def picture(self, name, data):
        path = self.served / "pictures" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        # Addressed as a server writes it: other than ASCII in %-escapes.
        return f"{self.standin.base}/files/pictures/{urllib.parse.quote(name, safe='/:')}"

    def download(self, game, items):
        return self.host.call("download_files", {"game": game, "items": items})

    def test_pictures_saved_with_their_names_bytes_and_events_in_order(self):
        a = self.picture("a.PNG", b"\x89PNG first")
        b = self.picture("b.png", b"second\x00bytes")
        c = self.picture("folder/noext", b"third")
        game = self.root / "Game_ One"
        game.mkdir(parents=True)
        (game / "dup.png").write_bytes(b"old")
        (game / "dup (2).png").mkdir()  # a folder takes the name too
        answer = self.download(" Game: One. ", [
            {"url": a + "?v=3", "name": "sub/photo.final.png", "ignored": 1},
            [b, "dup.png"],
            {"name": "", "url": c},
            [a, "x\\photo.final.jpeg"],
        ])
        names = ["photo.final.png", "dup (3).png", "image.jpg", "photo.final (2).png"]
        self.assertEqual(answer, {"id": answer["id"], "ok": [self.platform.host_path(game / n) for n in names]})
        self.assertEqual([(game / n).read_bytes() for n in names],
                         [b"\x89PNG first", b"second\x00bytes", b"third", b"\x89PNG first"])
        self.assertEqual((game / "dup.png").read_bytes(), b"old")
        self.assertEqual(self.host.events, [{"event": "qv://dl", "payload": {"done": i, "total": 4}}
                                            for i in range(1, 5)])

    def test_names_as_players_have_them_reach_the_disk_as_ordinary_files(self):
        # Thai and accented names as they are; Windows device names made
        # ordinary names, in the game's folder and the picture's; a ":" in
        # the address never names a stream.
        cases = [  # game, picture name, served file, folder and file on disk
            ("เกมทดสอบ ๑", "ภาพหน้าจอ ตอนจบ", "ตอนจบ.PNG", "เกมทดสอบ ๑", "ภาพหน้าจอ ตอนจบ.png"),
            ("Café", "naïve", "n.png", "Café", "naïve.png"),
            ("CON", "nul", "nul.jpg", "CON_", "nul_.jpg"),
            ("LPT1.", "CON", "CON.png", "LPT1_", "CON_.png"),
            ("aux", "prn.png", "prn.png", "aux_", "prn_.png"),
            ("COM1", "LPT1", "LPT1", "COM1_", "LPT1_.jpg"),
            ("nul", "pic", "pic.png:evil", "nul_", "pic.png_evil"),
        ]
        for game, name, served, folder, file in cases:
            with self.subTest(game=game, name=name):
                data = f"bytes of {game}/{name}".encode()
                url = self.picture(served, data)
                answer = self.download(game, [[url, name]])
                self.assertEqual(answer.get("ok"), [self.platform.host_path(self.root / folder / file)], answer)
                # Looked at from this side, where Wine keeps names as UTF-8.
                self.assertEqual(os.listdir(self.root / folder), [file])
                self.assertEqual((self.root / folder / file).read_bytes(), data)
        self.assertEqual(sorted(os.listdir(self.root)), sorted(c[3] for c in cases))

    @unittest.skipIf(PLATFORM_NAME == "wine", "Wine keeps a Windows name as UTF-8 on this Linux file system, "
                     "which takes 255 bytes a name: 100 Thai letters, a name Windows takes, cannot be stored here")
    def test_a_long_thai_name_is_cut_to_what_linux_takes_with_room_for_the_number(self):
        # 255 bytes a name: the folder keeps 85 letters, the picture 79
        # beside " (4294967295)" and ".png", whatever its number.
        thai = ("ภาพหน้าจอเกมทดสอบ" * 7)[:100]
        url = self.picture("shot.png", b"\x89PNG thai")
        answer = self.download(thai, [[url, thai], [url, thai + ".png"]])
        folder = self.root / thai[:85]
        names = [thai[:79] + ".png", thai[:79] + " (2).png"]
        self.assertEqual(answer.get("ok"), [self.platform.host_path(folder / n) for n in names], answer)
        self.assertEqual(sorted(os.listdir(folder)), sorted(names))
        self.assertEqual([(folder / n).read_bytes() for n in names], [b"\x89PNG thai"] * 2)

    def test_an_address_s_extension_reaches_the_name_only_as_windows_takes_it(self):
        cases = [  # the address's last component, the saved file
            ("a.p*g", "a.p_g"),
            ("a.p|g", "a.p_g"),
            ("a." + "x" * 300, "a." + "x" * 16),  # no system takes a name that long
        ]
        for last, file in cases:
            with self.subTest(last=last):
                # Served from a scripted answer: no file of this name can be made here either.
                self.standin.fault(re.escape("/files/pictures/" + last), times=1, body="bytes of " + last)
                answer = self.download("G", [[f"{self.standin.base}/files/pictures/{last}", "a"]])
                self.assertEqual(answer.get("ok"), [self.platform.host_path(self.root / "G" / file)], answer)
                self.assertEqual((self.root / "G" / file).read_bytes(), f"bytes of {last}".encode())
                (self.root / "G" / file).unlink()

    def test_the_sample_gallery_downloads_as_the_page_asks(self):
        images = self.standin.get("/api/qv/games/qv-racer/gallery")["images"]
        self.assertEqual(len(images), 2)
        answer = self.download("QV Racer", [{"url": i["url"], "name": i["name"]} for i in images])
        game = self.root / "QV Racer"
        self.assertEqual(answer["ok"], [self.platform.host_path(game / n) for n in ("night-city.png", "finish-line.png")])
        for path in answer["ok"]:
            self.assertTrue(self.platform.local_path(path).read_bytes().startswith(b"\x89PNG\r\n\x1a\n"))

    def test_a_failing_item_ends_the_call_and_later_ones_are_never_requested(self):
        first = self.picture("one.png", b"1")
        third = self.picture("three.png", b"3")
        missing = f"{self.standin.base}/files/pictures/two.png"
        answer = self.download("G", [[first, "one"], [missing, "two"], [third, "three"]])
        self.assertEqual(answer["error"], "ดาวน์โหลดไม่สำเร็จ (HTTP 404)")
        self.assertEqual(sorted(p.name for p in (self.root / "G").iterdir()), ["one.png"])
        self.assertEqual(self.host.events, [{"event": "qv://dl", "payload": {"done": 1, "total": 3}}])
        self.assertEqual([r["path"] for r in self.standin.requests()],
                         ["/files/pictures/one.png", "/files/pictures/two.png"])

    def test_refused_addresses_are_never_requested(self):
        good = self.picture("ok.png", b"ok")
        host_port = self.standin.base[len("https://"):]
        other_name = "127.0.0.1" if host_port.startswith("localhost:") else "localhost"
        for url in [f"http://{host_port}/files/pictures/ok.png",
                    f"HTTPS://{host_port}/files/pictures/ok.png",
                    f"https://{other_name}:{self.standin.port}/files/pictures/ok.png",
                    f"https://{host_port}.evil.example/ok.png",
                    f"https://{host_port}",
                    f"{self.standin.base}/files/pictures/a..b.png",
                    f"{self.standin.base}/files/x/../pictures/ok.png"]:
            with self.subTest(url=url):
                self.assertEqual(self.download("G", [[url, "x"]])["error"], BAD_ADDRESS)
        self.assertEqual(self.standin.requests(), [])
        # Tested in its turn: the good picture before it is kept.
        self.assertEqual(self.download("G", [[good, "ok"], ["http://x/y.png", "y"]])["error"], BAD_ADDRESS)
        self.assertEqual([p.name for p in (self.root / "G").iterdir()], ["ok.png"])
        self.assertEqual(len(self.standin.requests()), 1)

    def test_an_empty_list_creates_the_folder_only(self):
        self.assertEqual(self.download("...", [])["ok"], [])
        self.assertEqual(list((self.root / "image").iterdir()), [])
        self.assertEqual(self.host.events, [])

    def test_transfer_failures_have_their_own_texts(self):
        url = self.picture("big.png", b"x" * 100000)
        cases = [({"close_before_head": True}, "ดาวน์โหลดไม่สำเร็จ — ตรวจสอบอินเทอร์เน็ต"),
                 ({"cut_after": 1000}, "การดาวน์โหลดขาดหาย — ลองใหม่อีกครั้ง"),
                 # No length to fall short of: only the missing close_notify tells.
                 ({"no_length": True, "cut_after": 50000}, "การดาวน์โหลดขาดหาย — ลองใหม่อีกครั้ง"),
                 ({"status": 500}, "ดาวน์โหลดไม่สำเร็จ (HTTP 500)")]
        for fault, text in cases:
            with self.subTest(fault=fault):
                self.standin.fault("/files/pictures/big.png", times=1, **fault)
                self.assertEqual(self.download("G", [[url, "big"]])["error"], text)
        self.assertFalse((self.root / "G" / "big.png").exists())

    def test_a_picture_that_never_ends_fails_alone(self):
        url = self.picture("endless.png", b"\x89PNG endless")
        self.assertEqual(self.download("G", [])["ok"], [])
        # Where a limit can be set, it lies above the picture cap: the cap is what ends it.
        limit_memory(self, self.host, 768, needed=False)
        self.standin.fault("/files/pictures/endless.png", endless=True, times=1)
        self.assertEqual(self.download("G", [[url, "endless"]])["error"], BROKE_OFF)
        self.assertEqual(list((self.root / "G").iterdir()), [])
        self.assertEqual(self.download("G", [[url, "endless"]])["ok"],
                         [self.platform.host_path(self.root / "G" / "endless.png")])

    def test_a_picture_that_cannot_be_written_leaves_nothing(self):
        small_disk(self, self.downloads, 8)
        big = self.picture("shot.png", b"\x89PNG" + b"\0" * (12 * 1024 * 1024))
        for attempt in ("first", "again"):
            with self.subTest(attempt):
                error = self.download("G", [[big, "shot"]])["error"]
                self.assertTrue(error.startswith(NOT_SAVED) and len(error) > len(NOT_SAVED), error)
                self.assertEqual(list((self.root / "G").iterdir()), [])
        # Nothing holds the disk or the name: a picture that fits takes "shot.png".
        small = self.picture("small.png", b"small")
        self.assertEqual(self.download("G", [[small, "shot"]])["ok"],
                         [self.platform.host_path(self.root / "G" / "shot.png")])

    def test_an_existing_link_is_never_followed_nor_replaced(self):
        if not self.platform.shows_links:
            self.skipTest("a link made here is the file it names to Windows programs")
        url = self.picture("p.png", b"new")
        outside = self.make_folder() / "target.png"
        game = self.root / "G"
        game.mkdir(parents=True)
        os.symlink(outside, game / "p.png")  # dangling: counts as free, yet is not written through
        self.assertEqual(self.download("G", [[url, "p"]])["ok"], [self.platform.host_path(game / "p (2).png")])
        self.assertFalse(outside.exists())
        self.assertEqual((game / "p (2).png").read_bytes(), b"new")

    def test_folder_that_cannot_be_made(self):
        self.downloads.mkdir(parents=True, exist_ok=True)
        self.root.write_bytes(b"a file where the folder goes")
        error = self.download("G", [])["error"]
        self.assertTrue(error.startswith("สร้างโฟลเดอร์ไม่ได้: "), error)
        self.assertGreater(len(error), len("สร้างโฟลเดอร์ไม่ได้: "))

    def test_items_in_neither_shape_fail_before_any_work(self):
        url = self.picture("p.png", b"p")
        cases = [([[url]], "invalid length 1, expected struct DlItem with 2 elements"),
                 ([[url, "p", "x"]], "invalid length 3, expected fewer elements in array"),
                 ([{"url": url}], "missing field `name` of struct DlItem"),
                 ([url], "invalid type: string, expected struct DlItem")]
        for items, reason in cases:
            with self.subTest(items=items):
                self.assertEqual(self.download("G", items)["error"],
                                 "invalid args `items` for command `download_files`: " + reason)
        duplicate = '{"id":99,"cmd":"download_files","args":{"game":"G","items":[{"url":"%s","url":"%s","name":"p"}]}}'
        self.host.proc.stdin.write(duplicate % (url, url) + "\n")
        self.host.proc.stdin.flush()
        self.assertEqual(self.host.wait(99)["error"],
                         "invalid args `items` for command `download_files`: duplicate field in struct DlItem")
        self.assertFalse(self.root.exists())
        self.assertEqual(self.standin.requests(), [])


if __name__ == "__main__":
    unittest.main()
