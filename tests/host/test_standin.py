"""The stand-in itself: the behaviour other tests lean on."""

import unittest

from harness import HostTestCase, Standin


class StandinTest(HostTestCase):
    def test_sign_in_hands_out_a_session_that_later_posts_carry(self):
        signed = self.standin.post("/api/qv/login", {"identifier": "demo", "password": "demo1234"})
        self.assertTrue(signed["success"])
        self.assertIsInstance(signed["session"], str)
        library = self.standin.post("/api/qv/library", {"session": signed["session"]})
        self.assertEqual(library["account"]["username"], "demo")
        self.assertTrue(library["games"])
        self.assertEqual(self.standin.post("/api/qv/library", {})["code"], "NO_SESSION")
        self.standin.post("/__control/ban", {"username": "demo"})
        self.assertEqual(self.standin.post("/api/qv/library", {"session": signed["session"]})["code"], "BANNED")

    def test_faults_apply_as_often_as_told_and_requests_are_recorded(self):
        self.standin.fault("/api/qv/games", json={"success": False, "code": "SCRIPTED"}, times=1)
        self.assertEqual(self.standin.get("/api/qv/games")["code"], "SCRIPTED")
        self.assertTrue(self.standin.get("/api/qv/games")["success"])
        seen = self.standin.requests("/api/qv/games")
        self.assertEqual(len(seen), 2)
        self.assertEqual(seen[0]["method"], "GET")

    def test_files_are_served_from_the_given_folders_only(self):
        files = self.folder / "served"
        (files / "a").mkdir(parents=True)
        (files / "a" / "b.json").write_text('{"x": 1}')
        self.standin.stop()
        self.standin = Standin(self.folder, files=[files])
        self.assertEqual(self.standin.get("/files/a/b.json"), {"x": 1})
        self.assertEqual(self.standin.status("/files/a/../../certs/ca.key"), 404)
        self.assertEqual(self.standin.status("/files/a/%2e%2e/%2e%2e/certs/ca.key"), 404)
        self.assertEqual(self.standin.status("/files/a/missing.json"), 404)
        # The catalogue's sample pictures are there too.
        self.assertEqual(self.standin.status("/files/pictures/qv-racer/cover.png"), 200)
        self.assertEqual(self.standin.status("/files/pictures/qv-racer/cover.jpg"), 404)


if __name__ == "__main__":
    unittest.main()
